// The platform's clock: the present moment.
//
// Interface only; backends/clock_system is the real one, testing/fakes a fixed one.
#pragma once

#include <chrono>

namespace platform {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::chrono::system_clock::time_point now() const = 0;
};

}  // namespace platform
