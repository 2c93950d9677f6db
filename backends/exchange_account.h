// The lines the transport writes to the administrator's log about an exchange. They hold the
// addresses, the TLS facts, the statuses, sizes and times, and never the request's body or its
// header values: what was sent is not the log's business.
#pragma once

#include <curl/curl.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "backends/curl_tls_session.h"
#include "backends/transfer_failure.h"

namespace backends {

// What one request of an exchange met, read from the handle once its transfer is over.
struct RequestFacts {
  std::string address;  // "127.0.0.1 port 47443"; empty when nothing was reached
  std::optional<TlsSessionFacts> tls;
  long status = 0;
  std::size_t replyBytes = 0;
  std::chrono::microseconds taken{};
};

// The address libcurl reached, as "IP port N", and the time its transfer took.
RequestFacts requestFactsOf(CURL* curl, std::optional<TlsSessionFacts> tls, long status,
                            std::size_t replyBytes);

// What every line of an exchange begins with: "exchange with ENDPOINT" for the request as sent,
// "exchange with ENDPOINT, redirect N" for the Nth redirect's. A line names the endpoint it tried
// even when nothing answered (libcurl's own words give only an address and a port), and never a
// redirect's address, which is the server's choice and may hold anything.
std::string requestLabel(std::string_view endpoint, int redirect);

// "1.234 ms"
std::string millisecondsText(std::chrono::microseconds time);

std::string requestLine(std::string_view endpoint, std::string_view method, int redirect,
                        const RequestFacts& facts);
std::string failureLine(std::string_view endpoint, int redirect, std::chrono::microseconds elapsed,
                        const TransferFailure& failure);
std::string quitLine(std::string_view endpoint, std::chrono::microseconds elapsed);
std::string endLine(std::string_view endpoint, long status, std::size_t replyBytes, int redirects,
                    std::chrono::microseconds elapsed);

}  // namespace backends
