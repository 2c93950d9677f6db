/*
 * Renders the outcome of one connection check, and of the probe that may go with it, as lines for
 * a terminal or as one JSON object. Both forms are built from the same check, probe result and
 * time, and share the date, day count and verdict helpers, so they agree on expiry and on the
 * verdict. In the lines, the server's texts pass through shown() piece by piece; in the JSON they
 * stay as received until the final dump escapes them. No state is kept between calls and the clock
 * is not read here: the caller passes now.
 */
#include "backends/connection_check_report.h"

#include <ctime>
#include <nlohmann/json.hpp>

#include "backends/exchange_account.h"
#include "support/display_text.h"

namespace backends {
namespace {

using nlohmann::json;

// Below this, a certificate's end is near enough to warn of.
constexpr auto kExpiryWarning = std::chrono::days(30);

// A text of the server's choosing, on the administrator's terminal.
std::string shown(std::string_view text) { return support::withVisibleControls(text); }

// The longest format used here, with " UTC" at its end, gives 23 characters for a four-digit year,
// so 32 bytes hold it. strftime returns 0 when the result does not fit, which would make the text
// empty: a longer format needs a larger buffer.
std::string dateText(std::chrono::system_clock::time_point when, const char* format) {
  const std::time_t whole = std::chrono::system_clock::to_time_t(when);
  std::tm utc{};
  gmtime_r(&whole, &utc);
  char text[32];
  return std::string(text, std::strftime(text, sizeof text, format, &utc));
}

// Rounds down, not towards zero: 36 hours give 1, one second gives 0, and an hour past the end
// gives -1, so a negative count always means expired.
long daysLeft(std::chrono::system_clock::time_point notAfter,
              std::chrono::system_clock::time_point now) {
  return static_cast<long>(std::chrono::floor<std::chrono::days>(notAfter - now).count());
}

// Both tests use the exact time left, not the rounded day count: one second short of 30 days reads
// "29 days left" and warns, while exactly 30 days does not.
std::string expiryText(std::chrono::system_clock::time_point notAfter,
                       std::chrono::system_clock::time_point now) {
  const auto left = notAfter - now;
  const long days = daysLeft(notAfter, now);
  std::string text = "    expires: " + dateText(notAfter, "%Y-%m-%d %H:%M:%S UTC");
  // No time left at all counts as expired, as in certificateJson. This must return before the day
  // count is added, which would be negative here.
  if (left <= std::chrono::system_clock::duration::zero()) {
    return text + " (expired)\n    WARNING: this certificate has expired\n";
  }
  text += " (" + std::to_string(days) + (days == 1 ? " day" : " days") + " left)\n";
  if (left < kExpiryWarning) text += "    WARNING: this certificate expires in under 30 days\n";
  return text;
}

// A zero time marks a step that never happened; milliseconds() below keeps the same rule for the
// JSON.
std::string stepTime(std::chrono::microseconds time) {
  return time.count() == 0 ? "not reached" : millisecondsText(time);
}

std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const auto& name : names) text += (text.empty() ? "" : ", ") + shown(name);
  return text.empty() ? "(none)" : text;
}

// The failure is read only for an untrusted check and is returned unescaped, since it may quote
// the server: the report passes this line through shown(), the JSON relies on its dump.
std::string verdictLine(const CurlHttpTransport::ConnectionCheck& check) {
  return check.trusted ? "The endpoint answered and is trusted."
                       : "The endpoint cannot be used: " + check.failure;
}

// Empty when no probe was asked for, so the caller can append the result unconditionally.
std::string probeText(const ProbeResult& probe) {
  if (!probe.asked) return {};
  if (!probe.answer) return "  probe: not sent, since the endpoint cannot be used\n";
  const ProbeAnswer& answer = *probe.answer;
  std::string text = "  probe: one verification request as login \"" + shown(answer.login) +
                     "\", which no member can have (nothing is stored), answered in " +
                     millisecondsText(answer.taken) + "\n";
  for (const auto& line : answer.exchange) text += "    " + shown(line) + "\n";
  // A missing reply is tested before an empty one, because the later branches dereference it.
  text += "    the service's reply: " +
          (!answer.reply           ? std::string("(not UTF-8)")
           : answer.reply->empty() ? std::string("(none)")
                                   : shown(*answer.reply)) +
          "\n";
  text += "    the pane would say: " +
          (answer.verdict.empty() ? std::string("(access granted)") : shown(answer.verdict)) + "\n";
  return text;
}

// Null keeps a step not reached apart from a very quick one. Dividing by 1000.0 keeps the
// fraction: 5120 microseconds become 5.12.
json milliseconds(std::chrono::microseconds time) {
  return time.count() == 0 ? json(nullptr) : json(static_cast<double>(time.count()) / 1000.0);
}

// The texts go in raw, for the dump to escape. An expired certificate also has
// expires_within_30_days true, since its negative time left is below the limit.
json certificateJson(const CertificateFacts& certificate,
                     std::chrono::system_clock::time_point now) {
  return {{"subject", certificate.subject},
          {"issuer", certificate.issuer},
          {"names", certificate.names},
          {"expires", dateText(certificate.notAfter, "%Y-%m-%dT%H:%M:%SZ")},
          {"days_left", daysLeft(certificate.notAfter, now)},
          {"expired", certificate.notAfter <= now},
          {"expires_within_30_days", certificate.notAfter - now < kExpiryWarning}};
}

// Null means not asked for, and "sent" tells the other two states apart. A grant needs a readable
// reply as well as an empty verdict, so an answer whose text was not UTF-8 is never reported as
// granted.
json probeJson(const ProbeResult& probe) {
  if (!probe.asked) return nullptr;
  if (!probe.answer) return {{"sent", false}, {"why", "the endpoint cannot be used"}};
  const ProbeAnswer& answer = *probe.answer;
  return {{"sent", true},
          {"login", answer.login},
          {"reply", answer.reply ? json(*answer.reply) : json(nullptr)},
          {"status_text", answer.verdict},
          {"granted", answer.reply && answer.verdict.empty()},
          {"exchange", answer.exchange},
          {"time_ms", static_cast<double>(answer.taken.count()) / 1000.0}};
}

}  // namespace

std::string connectionCheckReport(std::string_view url,
                                  const CurlHttpTransport::ConnectionCheck& check,
                                  const ProbeResult& probe,
                                  std::chrono::system_clock::time_point now) {
  std::string report = "Checking " + std::string(url) +
                       (probe.asked ? " (the connection, then the probe's one request)\n"
                                    : " (connection only: no request is sent)\n");
  report += "  address reached: " + (check.address.empty() ? "none" : check.address) + '\n';
  // Independent of trust: a rejected server's session facts are still printed when the check holds
  // them.
  if (check.tls) {
    report += "  TLS: " + shown(check.tls->version) + ", cipher " + shown(check.tls->cipher) + '\n';
    if (!check.trusted) {
      report += "  the certificates the server presented, not accepted:\n";
    }
    // The index gives each certificate its number and marks the first as the server's, so the
    // chain must arrive with the server's own certificate in front.
    for (std::size_t i = 0; i < check.tls->chain.size(); ++i) {
      const CertificateFacts& certificate = check.tls->chain[i];
      report += "  certificate " + std::to_string(i + 1) + (i == 0 ? " (the server's)" : "") +
                ":\n    subject: " + shown(certificate.subject) +
                "\n    issuer: " + shown(certificate.issuer) +
                "\n    names: " + joined(certificate.names) + '\n' +
                expiryText(certificate.notAfter, now);
    }
  }
  report += "  times from the start: name resolved " + stepTime(check.nameResolved) +
            ", connected " + stepTime(check.connected) + ", certificates received " +
            stepTime(check.certificatesReceived) + ", TLS handshake done " +
            stepTime(check.tlsDone) + '\n';
  report += probeText(probe);
  // Stays last, where readers and the tests look for the verdict. The line break is added outside
  // shown(), so it remains a real one.
  report += shown(verdictLine(check)) + '\n';
  return report;
}

std::string connectionCheckJson(std::string_view url,
                                const CurlHttpTransport::ConnectionCheck& check,
                                const ProbeResult& probe,
                                std::chrono::system_clock::time_point now) {
  // An explicit array, so that a check without TLS prints [] where a default json value would
  // print null.
  json certificates = json::array();
  if (check.tls) {
    for (const auto& certificate : check.tls->chain) {
      certificates.push_back(certificateJson(certificate, now));
    }
  }
  // Each inner pair that starts with a string becomes a key and its value. The json type sorts its
  // keys, so the printed order is alphabetical, not the one written here.
  const json report = {
      {"endpoint", std::string(url)},
      {"checked_at", dateText(now, "%Y-%m-%dT%H:%M:%SZ")},
      {"address", check.address.empty() ? json(nullptr) : json(check.address)},
      {"tls_version", check.tls ? json(check.tls->version) : json(nullptr)},
      {"cipher", check.tls ? json(check.tls->cipher) : json(nullptr)},
      {"certificates", std::move(certificates)},
      {"trusted", check.trusted},
      {"failure", check.trusted ? json(nullptr) : json(check.failure)},
      {"verdict", verdictLine(check)},
      {"times_ms",
       {{"name_resolved", milliseconds(check.nameResolved)},
        {"connected", milliseconds(check.connected)},
        {"certificates_received", milliseconds(check.certificatesReceived)},
        {"tls_handshake_done", milliseconds(check.tlsDone)}}},
      {"probe", probeJson(probe)},
  };
  // ASCII alone: a control, a separator or a bidirectional mark of the server's is an escape
  // sequence of JSON's, never the character itself; bytes that are not UTF-8 become U+FFFD.
  return report.dump(2, ' ', /*ensure_ascii=*/true, json::error_handler_t::replace) + '\n';
}

}  // namespace backends
