// A transport for the window's tests: holds each exchange for a set time, calling the host's
// while-blocked hook every 20 ms as the real transport does while it waits on the network, and
// gives up at once when the hook says the user quit.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "platform/http_transport.h"

namespace host::desktop::testing {

class HoldingTransport final : public platform::HttpTransport {
 public:
  std::optional<std::string> send(const platform::HttpRequest&) override {
    ++sends;
    if (onSend) onSend();
    const auto deadline = std::chrono::steady_clock::now() + holdFor;
    while (std::chrono::steady_clock::now() < deadline) {
      if (whileBlocked && !whileBlocked()) {
        gaveUp = true;
        return std::nullopt;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (onReply) onReply();
    return reply;
  }
  void prepare() override { ++prepares; }

  std::function<bool()> whileBlocked;
  std::function<void()> onSend;   // as the exchange starts, before any wait
  std::function<void()> onReply;  // after the last wait, as the reply is handed back
  std::chrono::milliseconds holdFor{0};
  std::optional<std::string> reply = R"({"access":true})";
  int sends = 0;
  int prepares = 0;
  bool gaveUp = false;
};

}  // namespace host::desktop::testing
