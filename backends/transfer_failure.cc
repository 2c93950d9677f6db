#include "backends/transfer_failure.h"

#include <openssl/x509_vfy.h>

namespace backends {
namespace {

bool mentions(std::string_view message, std::string_view part) {
  return message.find(part) != std::string_view::npos;
}

// OpenSSL's refusal of a server that offers no protocol version of the floor or above, as libcurl
// quotes it: the client's own refusal, or the server's alert.
bool isBelowTlsFloor(std::string_view message) {
  return mentions(message, "unsupported protocol") || mentions(message, "protocol version") ||
         mentions(message, "no protocols available");
}

}  // namespace

std::string plainWords(const TransferFailure& failure) {
  if (failure.replyOverCap) {
    return "reply over the cap of " + std::to_string(failure.capBytes) + " bytes";
  }
  if (failure.transferCodingRefused) {
    return "transfer coding refused: the reply came in a coding other than chunked, which the "
           "request does not ask for";
  }
  switch (failure.result) {
    case CURLE_OK:
      return "no failure";
    case CURLE_COULDNT_CONNECT:
      return "connection refused: nothing answers at that address and port";
    case CURLE_COULDNT_RESOLVE_HOST:
      return "name not resolved: the server's host name is unknown to the name service";
    case CURLE_COULDNT_RESOLVE_PROXY:
      return "the proxy's name not resolved";
    case CURLE_PROXY:
      return "the proxy refused or failed the tunnel to the server";
    case CURLE_OPERATION_TIMEDOUT:
      return "time-out: the server did not answer in time";
    case CURLE_PEER_FAILED_VERIFICATION:
      // The server's name is checked after the chain by libcurl itself, which then says so and
      // leaves an unspecific verify result, or by the transport's own rule that the name be a
      // subject alternative name.
      if (failure.verifyResult == X509_V_OK ||
          failure.verifyResult == X509_V_ERR_HOSTNAME_MISMATCH ||
          mentions(failure.curlMessage, "target host name")) {
        return "name mismatch: the server's certificate does not name the server's host in a "
               "subject alternative name";
      }
      return "certificate not trusted (OpenSSL verify result " +
             std::to_string(failure.verifyResult) + ": " +
             X509_verify_cert_error_string(failure.verifyResult) + ")";
    case CURLE_SSL_CONNECT_ERROR:
      if (isBelowTlsFloor(failure.curlMessage)) {
        return "TLS below 1.2: the server offers no TLS version of 1.2 or later";
      }
      return "the TLS handshake failed";
    case CURLE_SSL_CACERT_BADFILE:
      return "the trusted certificates cannot be read";
    case CURLE_UNSUPPORTED_PROTOCOL:
      return "not an https address";
    case CURLE_GOT_NOTHING:
      return "the server closed the connection without a reply";
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
      return "the connection was cut";
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
      return "the reply is not valid HTTP";
    case CURLE_PARTIAL_FILE:
      return "the reply ended before its announced length";
    default:
      return curl_easy_strerror(failure.result);
  }
}

std::string failureDescription(const TransferFailure& failure) {
  const std::string_view own =
      failure.curlMessage.empty() ? curl_easy_strerror(failure.result) : failure.curlMessage;
  return plainWords(failure) + " (libcurl: " + std::string(own) + ")";
}

}  // namespace backends
