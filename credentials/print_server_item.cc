#include "credentials/print_server_item.h"

#include <string.h>

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

#include "support/decimal_text.h"

namespace credentials {
namespace {

constexpr const char* kItemLabel = "WENDIXPRINTER";
constexpr const char* kRemoval = "delete-internet-password";
constexpr const char* kWrite = "add-internet-password";

// The keychain tool's exit statuses for what became of a call.
constexpr int kToolSuccess = 0;
constexpr int kToolKeychainUnreachable = 10;
constexpr int kToolKeychainLocked = 11;
constexpr int kToolTimedOut = 13;

std::string seconds(std::chrono::steady_clock::duration duration) {
  // In hundredths, rounded to the nearest, written the same under every locale.
  const auto hundredths = std::chrono::round<std::chrono::duration<std::int64_t, std::centi>>(
      std::max(duration, duration.zero()));
  return support::decimalText(hundredths.count(), 2) + " s";
}

// The password and the line feed after it, in one buffer that is wiped once the tool has it.
class FramedPassword {
 public:
  explicit FramedPassword(std::string_view password) {
    bytes_.reserve(password.size() + 1);  // no reallocation to leave a copy behind
    bytes_.append(password);
    bytes_.push_back('\n');
  }
  ~FramedPassword() { explicit_bzero(bytes_.data(), bytes_.size()); }
  FramedPassword(const FramedPassword&) = delete;
  FramedPassword& operator=(const FramedPassword&) = delete;
  std::string_view view() const { return bytes_; }

 private:
  std::string bytes_;
};

}  // namespace

WriteOutcome writeOutcomeOfExitStatus(int status) {
  switch (status) {
    case kToolSuccess:
      return WriteOutcome::stored;
    case kToolKeychainUnreachable:
      return WriteOutcome::keychainUnreachable;
    case kToolKeychainLocked:
      return WriteOutcome::keychainLocked;
    case kToolTimedOut:
      return WriteOutcome::timedOut;
    default:
      // 12, the keychain's refusal, and every other failure of the tool.
      return WriteOutcome::refused;
  }
}

PrintServerItem::PrintServerItem(platform::ProcessLauncher& launcher, std::string toolPath,
                                 std::string serverAddress, KeychainRunOptions options)
    : launcher_(launcher),
      toolPath_(std::move(toolPath)),
      serverAddress_(std::move(serverAddress)),
      options_(std::move(options)) {}

PrintServerItem::~PrintServerItem() {
  try {
    if (!lastRun_) return;
    if (lastRun_->kind == Kind::write) {
      // Ended past its bound, so that the write reported as not stored does not store later.
      finishLastRun(options_.previousRun);
      return;
    }
    // A removal left going takes nothing but the old item away.
    if (const auto status = launcher_.exitStatusWithin(lastRun_->process, options_.previousRun)) {
      ended(*lastRun_, status);
    }
  } catch (...) {
    // Nothing is left to keep in order; the host goes on ending.
  }
}

void PrintServerItem::removeStoredItem() noexcept {
  try {
    if (lastRun_) finishLastRun(options_.previousRun);
    start(Kind::removal, {kRemoval, "-l", kItemLabel}, std::nullopt);
  } catch (...) {
    // Out of memory, or a launcher failing its own way: the same as a tool that cannot start.
  }
}

void PrintServerItem::storeLogin(std::string_view login, std::string_view password) noexcept {
  writeUntold_ = true;
  try {
    // A removal still running when the item is written could take the new item away.
    if (lastRun_ && finishLastRun(options_.previousRun) == Ended::byTheBound) {
      start(Kind::removal, {kRemoval, "-l", kItemLabel}, std::nullopt);
      if (lastRun_ && finishLastRun(options_.previousRun) == Ended::byTheBound) {
        log(std::string("keychain-tool ") + kWrite +
            ": not started, since the removal before it did not end");
        writeEnded(WriteOutcome::timedOut);
        return;
      }
    }
    const FramedPassword framed(password);
    // The trusted applications are the ones that let the network-authentication agent read the
    // item; the empty last entry is passed on as it is.
    start(Kind::write,
          {
              kWrite,
              "-a",
              std::string(login),
              "-D",
              "Network Password",
              "-T",
              "/System/Library/CoreServices/NetAuthAgent.app",
              "-l",
              kItemLabel,
              "-T",
              "/System/Library/CoreServices/NetAuthAgent.app/Contents/MacOS/NetAuthSysAgent",
              "-T",
              "group://NetAuth",
              "-T",
              "",
              "-s",
              serverAddress_,
              // The password follows on standard input.
              "-w",
          },
          framed.view());
  } catch (...) {
    // As for the removal: dropped like a tool that cannot start.
    if (writeUntold_) writeEnded(WriteOutcome::toolDidNotStart);
  }
}

void PrintServerItem::reapEndedRun() noexcept {
  try {
    if (!lastRun_) return;
    if (const auto status = launcher_.exitStatusWithin(lastRun_->process, {})) {
      ended(*std::exchange(lastRun_, std::nullopt), status);
    } else if (lastRun_->kind == Kind::write &&
               options_.now() - lastRun_->started >= options_.writeRun) {
      const auto run = *std::exchange(lastRun_, std::nullopt);
      launcher_.terminate(run.process, options_.grace);
      ended(run, std::nullopt);
    }
  } catch (...) {
    // Looked at again next time, or waited for before the next run.
  }
}

PrintServerItem::Ended PrintServerItem::finishLastRun(std::chrono::milliseconds removalBound) {
  const auto run = *std::exchange(lastRun_, std::nullopt);
  // A write's bound runs from its start; a removal's from the moment something waits for it.
  const auto deadline =
      run.kind == Kind::write ? run.started + options_.writeRun : options_.now() + removalBound;
  // Counted as well as timed: a launcher that never waits still ends the wait once its slices
  // add up to the bound.
  const auto slice = std::max(options_.waitSlice, std::chrono::milliseconds(1));
  auto budget = std::chrono::ceil<std::chrono::milliseconds>(deadline - options_.now());
  while (budget > budget.zero()) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - options_.now());
    if (left <= left.zero()) break;
    const auto wait = std::min({slice, budget, left});
    budget -= wait;
    if (const auto status = launcher_.exitStatusWithin(run.process, wait)) {
      ended(run, status);
      return Ended::byItself;
    }
    if (options_.whileWaiting) options_.whileWaiting();
  }
  launcher_.terminate(run.process, options_.grace);
  ended(run, std::nullopt);
  return Ended::byTheBound;
}

void PrintServerItem::start(Kind kind, const std::vector<std::string>& arguments,
                            std::optional<std::string_view> standardInput) {
  const auto started = options_.now();
  const auto process = launcher_.start(toolPath_, arguments, standardInput);
  if (!process) {
    log("keychain-tool " + arguments.front() + ": could not start " + toolPath_);
    if (kind == Kind::write) writeEnded(WriteOutcome::toolDidNotStart);
    return;
  }
  lastRun_ = Run{*process, kind, started};
  if (kind == Kind::write) writeUntold_ = false;  // told once it ends
}

void PrintServerItem::ended(const Run& run, std::optional<int> status) {
  const std::string name = run.kind == Kind::write ? kWrite : kRemoval;
  const auto took = seconds(options_.now() - run.started);
  if (status) {
    log("keychain-tool " + name + ": exit status " + std::to_string(*status) + " after " + took);
  } else {
    log("keychain-tool " + name + ": still going after " + took + ", ended");
  }
  if (run.kind == Kind::write) {
    writeEnded(status ? writeOutcomeOfExitStatus(*status) : WriteOutcome::timedOut);
  }
}

void PrintServerItem::writeEnded(WriteOutcome outcome) {
  writeUntold_ = false;
  if (options_.writeEnded) options_.writeEnded(outcome);
}

void PrintServerItem::log(const std::string& line) {
  if (options_.log) options_.log(line);
}

}  // namespace credentials
