// Why a transfer of the transport failed, in the plain words the administrator's log and the
// service check use, next to libcurl's own message.
#pragma once

#include <curl/curl.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace backends {

// What the transport knows of a failed transfer beyond libcurl's result.
struct TransferFailure {
  CURLcode result = CURLE_OK;
  // OpenSSL's verify result for the server's certificate (X509_V_OK when it was not refused).
  long verifyResult = 0;
  // libcurl's error buffer: empty when it wrote nothing.
  std::string_view curlMessage{};
  bool replyOverCap = false;
  std::size_t capBytes = 0;
  bool transferCodingRefused = false;
};

// "connection refused", "certificate not trusted (OpenSSL verify result 20: unable to get local
// issuer certificate)", ...
std::string plainWords(const TransferFailure& failure);

// plainWords, then libcurl's message (or its text for the result) in parentheses.
std::string failureDescription(const TransferFailure& failure);

}  // namespace backends
