#include "programs/brelm-printers-setup/queue_setup.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <variant>

#include "printing/local_spooler.h"
#include "printing/print_server_probe.h"
#include "programs/brelm-printers-setup/queue_records.h"
#include "programs/brelm-printers-setup/setup_command_line.h"

namespace printers_setup {
namespace {

using namespace std::chrono_literals;
using printing::LocalQueue;
using printing::LocalSpooler;
using printing::QueueAbsent;
using printing::SpoolerError;

// Long enough for a spooler under load; a spooler that holds a request longer is not answering.
constexpr auto kSpoolerTimeout = 10s;
constexpr auto kPrintServerTimeout = 10s;
// The spooler asks the printer for its description after it added the queue.
constexpr auto kDriverTimeout = 60s;

constexpr const char* kRetryNote =
    "brelm-printers-setup.service runs this again until it can be done";

void say(std::FILE* stream, const std::string& line) {
  std::fprintf(stream, "brelm-printers-setup: %s\n", line.c_str());
}

std::string quoted(const std::string& name) { return "\"" + name + "\""; }

std::vector<RecordedQueue>::iterator recordOf(std::vector<RecordedQueue>& records,
                                              const std::string& name) {
  return std::find_if(records.begin(), records.end(), [&](const RecordedQueue& record) {
    return printing::sameQueueName(record.name, name);
  });
}

// The record, locked for the run, and the spooler; or the status to end with.
struct Session {
  RecordLock lock;
  std::vector<RecordedQueue> records;
};

std::variant<Session, int> openRecord(const std::string& stateFile, const Report& report) {
  auto lock = RecordLock::take(stateFile);
  if (auto* why = std::get_if<std::string>(&lock)) {
    say(report.err, *why);
    return kFailed;
  }
  auto records = readRecords(stateFile);
  if (auto* why = std::get_if<std::string>(&records)) {
    say(report.err, *why);
    return kFailed;
  }
  return Session{std::move(std::get<RecordLock>(lock)),
                 std::move(std::get<std::vector<RecordedQueue>>(records))};
}

std::variant<LocalSpooler, int> connectSpooler(const Report& report, const char* consequence) {
  auto spooler = LocalSpooler::connect(kSpoolerTimeout);
  if (auto* error = std::get_if<SpoolerError>(&spooler)) {
    say(report.err, error->message + "; " + consequence + " (" + kRetryNote + ")");
    return kLater;
  }
  return std::move(std::get<LocalSpooler>(spooler));
}

bool saveRecords(const std::string& stateFile, const std::vector<RecordedQueue>& records,
                 const Report& report) {
  if (auto why = writeRecords(stateFile, records)) {
    say(report.err, *why);
    return false;
  }
  return true;
}

// Removes each recorded queue that `chosen` picks and drops its record, unless someone changed
// its device since (then it is theirs: only its record goes). A queue the spooler could not
// remove keeps its record. True when a request failed.
template <typename Choice>
bool removeOwnQueues(LocalSpooler& spooler, std::vector<RecordedQueue>& records, Choice chosen,
                     const std::string& why, const Report& report) {
  bool failed = false;
  for (auto record = records.begin(); record != records.end();) {
    if (!chosen(*record)) {
      ++record;
      continue;
    }
    auto found = spooler.find(record->name);
    std::optional<SpoolerError> error;
    if (auto* lookup = std::get_if<SpoolerError>(&found)) {
      error = *lookup;
    } else if (auto* queue = std::get_if<LocalQueue>(&found)) {
      if (queue->deviceUri != record->deviceUri) {
        say(report.err, "the queue " + quoted(record->name) +
                            " was changed since this package made it: left as it is");
      } else if (!(error = spooler.remove(record->name))) {
        say(report.out, "removed the queue " + quoted(record->name) + why);
      }
    }
    if (error) {
      say(report.err, error->message);
      failed = true;
      ++record;
    } else {
      record = records.erase(record);
    }
  }
  return failed;
}

}  // namespace

int setUpQueues(const std::vector<printing::OrganisationQueue>& queues,
                const std::string& stateFile, const Report& report) {
  auto opened = openRecord(stateFile, report);
  if (auto* status = std::get_if<int>(&opened)) return *status;
  auto& records = std::get<Session>(opened).records;
  if (queues.empty() && records.empty()) {
    say(report.out, "this package sets up no queue");
    return kDone;
  }
  auto connected = connectSpooler(report, "the queues are added once it answers");
  if (auto* status = std::get_if<int>(&connected)) return *status;
  auto& spooler = std::get<LocalSpooler>(connected);
  bool later = false;

  // A queue this package made that the organisation's list no longer names.
  bool failed = removeOwnQueues(
      spooler, records,
      [&](const RecordedQueue& record) {
        return std::none_of(queues.begin(), queues.end(), [&](const auto& queue) {
          return printing::sameQueueName(queue.name, record.name);
        });
      },
      ", no longer one of the organisation's", report);

  for (const auto& queue : queues) {
    auto record = recordOf(records, queue.name);
    auto found = spooler.find(queue.name);
    if (auto* error = std::get_if<SpoolerError>(&found)) {
      say(report.err, error->message);
      failed = true;
      continue;
    }
    const bool present = std::holds_alternative<LocalQueue>(found);
    if (present) {
      const auto& local = std::get<LocalQueue>(found);
      if (record == records.end()) {
        say(report.err, "the queue " + quoted(queue.name) +
                            " exists already and was not made by this package: left as it is");
        continue;
      }
      if (local.deviceUri != record->deviceUri) {
        say(report.err, "the queue " + quoted(queue.name) +
                            " was changed since this package made it: left as it is");
        records.erase(record);
        continue;
      }
      if (local.deviceUri == queue.deviceUri && local.makeAndModel != printing::kRawQueueModel) {
        say(report.out, "the queue " + quoted(queue.name) + " is set up already");
        continue;
      }
    }
    if (auto silence = printing::printServerSilence(queue.deviceUri, kPrintServerTimeout)) {
      say(report.err, *silence + "; the queue " + quoted(queue.name) +
                          " is added once it answers (" + kRetryNote + ")");
      later = true;
      continue;
    }
    if (auto error = spooler.addOrModify(queue.name, queue.deviceUri)) {
      say(report.err, error->message);
      failed = true;
      continue;
    }
    // Recorded at once: the queue is this package's even if the run ends now.
    if (record == records.end()) {
      records.push_back({queue.name, queue.deviceUri});
    } else {
      record->deviceUri = queue.deviceUri;
    }
    if (!saveRecords(stateFile, records, report)) return kFailed;
    if (!spooler.awaitDriver(queue.name, kDriverTimeout)) {
      say(report.err, "the print server did not describe the printer of the queue " +
                          quoted(queue.name) + " to the spooler in time; it is completed once " +
                          "it does (" + kRetryNote + ")");
      later = true;
      continue;
    }
    say(report.out, std::string(present ? "set up the queue " : "added the queue ") +
                        quoted(queue.name) + " for " + queue.deviceUri);
  }
  if (!saveRecords(stateFile, records, report)) return kFailed;
  return failed ? kFailed : later ? kLater : kDone;
}

int removeQueues(const std::string& stateFile, const Report& report) {
  auto opened = openRecord(stateFile, report);
  if (auto* status = std::get_if<int>(&opened)) return *status;
  auto& records = std::get<Session>(opened).records;
  if (records.empty()) {
    say(report.out, "no queue of this package to remove");
    return kDone;
  }
  auto connected = connectSpooler(report, "its queues are still there");
  if (auto* status = std::get_if<int>(&connected)) return *status;
  auto& spooler = std::get<LocalSpooler>(connected);
  const bool failed = removeOwnQueues(
      spooler, records, [](const RecordedQueue&) { return true; }, "", report);
  if (!saveRecords(stateFile, records, report)) return kFailed;
  return failed ? kFailed : kDone;
}

}  // namespace printers_setup
