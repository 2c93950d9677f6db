// The record of the queues brelm-printers-setup made: a file of lines "NAME<TAB>DEVICE-URI",
// written whole to a new file renamed over the old, so that a crash leaves the old record or the
// new one. A queue of the record whose device is no longer the recorded one was changed by
// someone else, and is theirs from then on.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace printers_setup {

struct RecordedQueue {
  std::string name;
  std::string deviceUri;
};

// Nothing recorded when the file does not exist.
std::variant<std::vector<RecordedQueue>, std::string> readRecords(const std::string& file);

// Removes the file when `queues` is empty. Nothing, or why the record could not be written.
std::optional<std::string> writeRecords(const std::string& file,
                                        const std::vector<RecordedQueue>& queues);

// Holds an exclusive lock on the record's folder for its lifetime, so that the package's run and
// the unit's never interleave; creates the folder (mode 0755) when it is missing.
class RecordLock {
 public:
  static std::variant<RecordLock, std::string> take(const std::string& file);
  RecordLock(RecordLock&& other) noexcept;
  RecordLock& operator=(RecordLock&&) = delete;
  ~RecordLock();

 private:
  explicit RecordLock(int descriptor) : descriptor_(descriptor) {}
  int descriptor_;
};

}  // namespace printers_setup
