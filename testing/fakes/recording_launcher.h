// An in-memory process launcher for tests: records every run and wait, and starts nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process_launcher.h"

namespace fakes {

// Records what it is asked to do, as "start N" and "wait N", and starts nothing.
class RecordingLauncher final : public platform::ProcessLauncher {
 public:
  enum class Behaviour { starts, cannotStart, throws };

  struct Run {
    std::string path;
    std::vector<std::string> arguments;
    std::optional<std::string> standardInput;
    const char* standardInputBytes = nullptr;
  };

  std::optional<platform::StartedProcess> start(
      const std::string& path, const std::vector<std::string>& arguments,
      std::optional<std::string_view> standardInput) override {
    runs.push_back({path, arguments,
                    standardInput ? std::optional<std::string>(*standardInput) : std::nullopt,
                    standardInput ? standardInput->data() : nullptr});
    switch (behaviour) {
      case Behaviour::cannotStart:
        events.push_back("cannot start");
        return std::nullopt;
      case Behaviour::throws:
        events.push_back("throws");
        throw std::runtime_error("launcher broke");
      case Behaviour::starts:
        break;
    }
    ++lastId_;
    events.push_back("start " + std::to_string(lastId_));
    return platform::StartedProcess{lastId_};
  }

  void waitForExit(const platform::StartedProcess& process) override {
    events.push_back("wait " + std::to_string(process.id));
    if (waitThrows) throw std::runtime_error("wait broke");
  }

  Behaviour behaviour = Behaviour::starts;
  bool waitThrows = false;
  std::vector<Run> runs;
  std::vector<std::string> events;

 private:
  std::int64_t lastId_ = 0;
};

}  // namespace fakes
