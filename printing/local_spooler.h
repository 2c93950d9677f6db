// The spooler of this computer, administered over libcups: where CUPS_SERVER (or the client
// configuration) says, as every CUPS client finds it. Adding and changing a queue needs root or
// the spooler's administrators' group.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace printing {

// A queue of the local spooler as far as its set-up is concerned.
struct LocalQueue {
  std::string deviceUri;
  std::string makeAndModel;
  std::vector<std::string> authInfoRequired;
  bool shared = false;
};

// A request the spooler did not carry out, or a spooler that cannot be reached.
struct SpoolerError {
  std::string message;
};

struct QueueAbsent {};

class LocalSpooler {
 public:
  // Nothing when no spooler answers at the address within `timeout`; the message says where it
  // was looked for.
  static std::variant<LocalSpooler, SpoolerError> connect(std::chrono::milliseconds timeout);

  LocalSpooler(LocalSpooler&&) noexcept;
  LocalSpooler& operator=(LocalSpooler&&) noexcept;
  ~LocalSpooler();

  std::variant<LocalQueue, QueueAbsent, SpoolerError> find(std::string_view name);

  // Adds the queue, or changes the one of that name, to send its jobs to `deviceUri` with the
  // driverless driver made from what the printer says of itself, asking each job for the member's
  // login and password, not shared, enabled and accepting jobs. The spooler builds the driver
  // after it answers: `awaitDriver` waits for it.
  std::optional<SpoolerError> addOrModify(std::string_view name, std::string_view deviceUri);

  // Whether the driver of a queue just added is built within `timeout`; false while it is still
  // the raw queue the spooler starts with (which is what stays when the printer did not answer).
  bool awaitDriver(std::string_view name, std::chrono::milliseconds timeout);

  std::optional<SpoolerError> remove(std::string_view name);

  // Where the spooler was looked for: a socket's path or HOST:PORT.
  static std::string address();

 private:
  struct Connection;
  explicit LocalSpooler(std::unique_ptr<Connection> connection);
  std::unique_ptr<Connection> connection_;
};

// The make and model the spooler gives a queue with no driver.
inline constexpr std::string_view kRawQueueModel = "Local Raw Printer";

// Whether a queue as the spooler holds it is set up as addOrModify sets it up for `deviceUri`.
bool isSetUpFor(const LocalQueue& queue, std::string_view deviceUri);

}  // namespace printing
