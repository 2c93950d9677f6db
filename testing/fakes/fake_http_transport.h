// An in-memory HTTP transport for tests: records every request and answers each with the reply
// it was given, or fails.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/http_transport.h"

namespace fakes {

class FakeHttpTransport final : public platform::HttpTransport {
 public:
  // Every request gets this reply body; nothing means the transport fails.
  explicit FakeHttpTransport(std::optional<std::string> reply = std::string{});

  void setReply(std::optional<std::string> reply);

  std::optional<std::string> send(const platform::HttpRequest& request) override;

  // The requests sent so far, oldest first.
  const std::vector<platform::HttpRequest>& requests() const { return requests_; }

 private:
  std::optional<std::string> reply_;
  std::vector<platform::HttpRequest> requests_;
};

}  // namespace fakes
