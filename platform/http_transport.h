// The HTTP client the platform offers: one request, sent synchronously.
//
// This header is the whole interface; backends/http_curl holds the real client and
// testing/fakes an in-memory one. Nothing here may depend on a backend.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

struct HttpRequest {
  std::string method;
  std::string url;
  // Header fields in the order they are sent, each set once.
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

class HttpTransport {
 public:
  virtual ~HttpTransport() = default;

  // Sends the request and blocks until the whole reply body is in or the transport gives up.
  // Returns the body bytes whatever the HTTP status, or nothing when the transport failed.
  // A failure carries no description: transport errors can quote what was sent.
  virtual std::optional<std::string> send(const HttpRequest& request) = 0;

  // Readies the transport for its first send ahead of time (a transport that loads its library
  // on first use loads it now), so that the first exchange does not wait for it. Cheap once the
  // transport is ready; a failure is not reported here but by the sends that follow.
  virtual void prepare() {}
};

}  // namespace platform
