// An in-memory process launcher for tests: records every run and wait, and starts nothing.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process_launcher.h"

namespace fakes {

// Records what it is asked to do, as "start N", "wait N" (a wait for the end, bounded or not),
// "look N" (a look that does not wait) and "terminate N", and starts nothing. Every run has
// ended by the time it is waited for or looked at, unless `runsHang` or `hungRuns` says
// otherwise, with the exit status `exitStatuses` gives it (0 when it gives none). Waits for a run
// that hangs take no time but are added up, as if they had (see `elapsed`), and a run of waits
// for the same run is recorded once.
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
    if (beforeStart) beforeStart();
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

  bool waitForExitWithin(const platform::StartedProcess& process,
                         std::chrono::milliseconds timeout) override {
    if (timeout == std::chrono::milliseconds(0)) {
      events.push_back("look " + std::to_string(process.id));
    } else {
      events.push_back("wait " + std::to_string(process.id));
      waitTimeouts.push_back(timeout);
    }
    if (waitThrows) throw std::runtime_error("wait broke");
    return !runsHang;
  }

  std::optional<int> exitStatusWithin(const platform::StartedProcess& process,
                                      std::chrono::milliseconds timeout) override {
    const auto event =
        (timeout == std::chrono::milliseconds(0) ? "look " : "wait ") + std::to_string(process.id);
    if (events.empty() || events.back() != event) events.push_back(event);
    if (waitThrows) throw std::runtime_error("wait broke");
    if (runsHang || hungRuns.count(process.id) != 0) {
      elapsed += timeout;
      waitedFor[process.id] += timeout;
      return std::nullopt;
    }
    const auto index = std::size_t(process.id - 1);
    return index < exitStatuses.size() ? exitStatuses[index] : 0;
  }

  void terminate(const platform::StartedProcess& process,
                 std::chrono::milliseconds grace) override {
    events.push_back("terminate " + std::to_string(process.id));
    terminateGraces.push_back(grace);
  }

  // Called as each run is asked for, before it is recorded: a test notes there what it sees.
  std::function<void()> beforeStart;
  Behaviour behaviour = Behaviour::starts;
  bool waitThrows = false;
  // Every run is still going whenever it is waited for or looked at.
  bool runsHang = false;
  // These runs, by number from 1, are still going whenever they are looked at.
  std::set<std::int64_t> hungRuns;
  // The exit status of each run, in the order they were started.
  std::vector<int> exitStatuses;
  // All the time spent waiting for runs that hang, and for each of them.
  std::chrono::milliseconds elapsed{0};
  std::map<std::int64_t, std::chrono::milliseconds> waitedFor;
  std::vector<std::chrono::milliseconds> waitTimeouts;
  std::vector<std::chrono::milliseconds> terminateGraces;
  std::vector<Run> runs;
  std::vector<std::string> events;

 private:
  std::int64_t lastId_ = 0;
};

}  // namespace fakes
