// A clock for tests that shows the moment it was set to until it is set again.
#pragma once

#include <chrono>

#include "platform/clock.h"

namespace fakes {

class FixedClock final : public platform::Clock {
 public:
  explicit FixedClock(std::chrono::system_clock::time_point moment = {}) : moment_(moment) {}

  void set(std::chrono::system_clock::time_point moment) { moment_ = moment; }

  std::chrono::system_clock::time_point now() const override { return moment_; }

 private:
  std::chrono::system_clock::time_point moment_;
};

}  // namespace fakes
