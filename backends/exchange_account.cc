/*
 * Turns the facts of an exchange into the text of its log lines. The caller reads a finished
 * transfer's handle with requestFactsOf and hands the result to requestLine; the failure, quit and
 * end lines need only the values passed to them. Nothing is kept between calls, so the order of
 * the lines is the caller's.
 */
#include "backends/exchange_account.h"

#include "support/decimal_text.h"

namespace backends {
namespace {

std::string redirectsText(int redirects) {
  return std::to_string(redirects) +
         (redirects == 1 ? " redirect followed" : " redirects followed");
}

}  // namespace

std::string requestLabel(int redirect) {
  return redirect == 0 ? std::string("exchange:")
                       : "exchange, redirect " + std::to_string(redirect) + ":";
}

RequestFacts requestFactsOf(CURL* curl, std::optional<TlsSessionFacts> tls, long status,
                            std::size_t replyBytes) {
  RequestFacts facts{{}, std::move(tls), status, replyBytes, {}};
  char* ip = nullptr;
  long port = 0;
  // libcurl owns the text behind ip, so it is copied here. Without an IP the address stays empty,
  // port and all, and requestLine prints "(no address)".
  if (curl_easy_getinfo(curl, CURLINFO_PRIMARY_IP, &ip) == CURLE_OK && ip != nullptr && *ip != 0 &&
      curl_easy_getinfo(curl, CURLINFO_PRIMARY_PORT, &port) == CURLE_OK) {
    facts.address = std::string(ip) + " port " + std::to_string(port);
  }
  curl_off_t total = 0;
  // libcurl counts this time in microseconds; if it cannot be read, taken stays zero.
  if (curl_easy_getinfo(curl, CURLINFO_TOTAL_TIME_T, &total) == CURLE_OK) {
    facts.taken = std::chrono::microseconds(total);
  }
  return facts;
}

// Three decimals on a count of microseconds give milliseconds: 1500 becomes 1.500 ms.
std::string millisecondsText(std::chrono::microseconds time) {
  return support::decimalText(time.count(), 3) + " ms";
}

std::string requestLine(std::string_view method, std::string_view url, int redirect,
                        const RequestFacts& facts) {
  std::string line = requestLabel(redirect) + ' ' + std::string(method);
  // A redirect's line goes without its URL, which the server chose.
  if (redirect == 0) line += ' ' + std::string(url);
  line += ": reached " + (facts.address.empty() ? std::string("(no address)") : facts.address);
  // Without TLS facts the line goes straight from the address to the status.
  if (facts.tls) {
    line +=
        ", " + facts.tls->version + ' ' + facts.tls->cipher + ", " + certificateSummary(*facts.tls);
  }
  line += ", HTTP " + std::to_string(facts.status) + ", reply " + std::to_string(facts.replyBytes) +
          " bytes, " + millisecondsText(facts.taken);
  return line;
}

std::string failureLine(int redirect, std::chrono::microseconds elapsed,
                        const TransferFailure& failure) {
  return requestLabel(redirect) + " failed after " + millisecondsText(elapsed) + ": " +
         failureDescription(failure);
}

std::string quitLine(std::chrono::microseconds elapsed) {
  return "exchange: given up after " + millisecondsText(elapsed) +
         ": the installer was quit while it waited";
}

std::string endLine(long status, std::size_t replyBytes, int redirects,
                    std::chrono::microseconds elapsed) {
  return "exchange: done: HTTP " + std::to_string(status) + ", reply " +
         std::to_string(replyBytes) + " bytes, " + redirectsText(redirects) + ", " +
         millisecondsText(elapsed) + " in all";
}

}  // namespace backends
