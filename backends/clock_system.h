// Clock backend on the system's real-time clock: implements platform::Clock.
#pragma once

#include "platform/clock.h"

namespace backends {

class SystemClock final : public platform::Clock {
 public:
  std::chrono::system_clock::time_point now() const override {
    return std::chrono::system_clock::now();
  }
};

}  // namespace backends
