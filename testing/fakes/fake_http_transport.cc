/*
 * Keeps a copy of each request and answers with whatever reply_ holds at that moment, so setReply
 * affects later sends only.
 */
#include "testing/fakes/fake_http_transport.h"

#include <utility>

namespace fakes {

FakeHttpTransport::FakeHttpTransport(std::optional<std::string> reply) : reply_(std::move(reply)) {}

void FakeHttpTransport::setReply(std::optional<std::string> reply) { reply_ = std::move(reply); }

std::optional<std::string> FakeHttpTransport::send(const platform::HttpRequest& request) {
  requests_.push_back(request);
  return reply_;
}

}  // namespace fakes
