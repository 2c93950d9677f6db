/*
 * Turns the outcome of a connection check into indented text. The report grows from top to bottom:
 * the address, then the TLS session with its certificate chain if there is one, then the step
 * times, then the verdict. The helpers word single pieces and keep no state; the current time
 * comes from the caller, so equal input gives equal text.
 */
#include "backends/connection_check_report.h"

#include <ctime>

#include "backends/exchange_account.h"

namespace backends {
namespace {

// Below this, a certificate's end is near enough to warn of.
constexpr auto kExpiryWarning = std::chrono::days(30);

std::string dateText(std::chrono::system_clock::time_point when) {
  const std::time_t whole = std::chrono::system_clock::to_time_t(when);
  std::tm utc{};
  gmtime_r(&whole, &utc);
  char text[32];
  // strftime returns the length it wrote, which sizes the string; a four-digit year takes 23 of
  // the 32 bytes.
  return std::string(text, std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &utc));
}

std::string expiryText(std::chrono::system_clock::time_point notAfter,
                       std::chrono::system_clock::time_point now) {
  const auto left = notAfter - now;
  // Rounds down to whole days: 36 hours left counts as 1, one second as 0.
  const auto days = std::chrono::floor<std::chrono::days>(left).count();
  std::string text = "    expires: " + dateText(notAfter);
  if (left <= std::chrono::system_clock::duration::zero()) {
    return text + " (expired)\n    WARNING: this certificate has expired\n";
  }
  text += " (" + std::to_string(days) + (days == 1 ? " day" : " days") + " left)\n";
  // Compares the exact time, not the rounded days: exactly 30 days gives no warning, one second
  // less gives one beside "29 days left".
  if (left < kExpiryWarning) text += "    WARNING: this certificate expires in under 30 days\n";
  return text;
}

std::string stepTime(std::chrono::microseconds time) {
  // Zero stands for a step the connection never came to, so it must not be printed as a very fast
  // one.
  return time.count() == 0 ? "not reached" : millisecondsText(time);
}

std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const auto& name : names) text += (text.empty() ? "" : ", ") + name;
  return text.empty() ? "(none)" : text;
}

}  // namespace

std::string connectionCheckReport(std::string_view url,
                                  const CurlHttpTransport::ConnectionCheck& check,
                                  std::chrono::system_clock::time_point now) {
  std::string report = "Checking " + std::string(url) + " (connection only: no request is sent)\n";
  report += "  address reached: " + (check.address.empty() ? "none" : check.address) + '\n';
  if (check.tls) {
    report += "  TLS: " + check.tls->version + ", cipher " + check.tls->cipher + '\n';
    for (std::size_t i = 0; i < check.tls->chain.size(); ++i) {
      const CertificateFacts& certificate = check.tls->chain[i];
      report += "  certificate " + std::to_string(i + 1) + (i == 0 ? " (the server's)" : "") +
                ":\n    subject: " + certificate.subject + "\n    issuer: " + certificate.issuer +
                "\n    names: " + joined(certificate.names) + '\n' +
                expiryText(certificate.notAfter, now);
    }
  }
  report += "  times from the start: name resolved " + stepTime(check.nameResolved) +
            ", connected " + stepTime(check.connected) + ", TLS handshake done " +
            stepTime(check.tlsDone) + '\n';
  report += check.trusted ? "The endpoint answered and is trusted.\n"
                          : "The endpoint cannot be used: " + check.failure + '\n';
  return report;
}

}  // namespace backends
