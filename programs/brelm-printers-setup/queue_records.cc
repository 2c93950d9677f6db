#include "programs/brelm-printers-setup/queue_records.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace printers_setup {
namespace {

std::string folderOf(const std::string& file) {
  return std::filesystem::path(file).parent_path().string();
}

std::string systemError(const std::string& what) { return what + ": " + std::strerror(errno); }

}  // namespace

std::variant<std::vector<RecordedQueue>, std::string> readRecords(const std::string& file) {
  std::vector<RecordedQueue> queues;
  std::ifstream in(file);
  if (!in) {
    if (errno == ENOENT) return queues;
    return systemError("the record " + file + " cannot be read");
  }
  std::string line;
  while (std::getline(in, line)) {
    const auto tab = line.find('\t');
    if (tab == std::string::npos || tab == 0 || tab + 1 == line.size()) {
      return "the record " + file + " holds a line that is not NAME<TAB>DEVICE-URI";
    }
    queues.push_back({line.substr(0, tab), line.substr(tab + 1)});
  }
  if (in.bad()) return systemError("the record " + file + " cannot be read");
  return queues;
}

std::optional<std::string> writeRecords(const std::string& file,
                                        const std::vector<RecordedQueue>& queues) {
  if (queues.empty()) {
    if (::unlink(file.c_str()) != 0 && errno != ENOENT) {
      return systemError("the record " + file + " cannot be removed");
    }
    return std::nullopt;
  }
  std::ostringstream text;
  for (const auto& queue : queues) text << queue.name << '\t' << queue.deviceUri << '\n';
  const std::string contents = text.str();
  const std::string temporary = file + ".new";
  const int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (descriptor < 0) return systemError("the record " + temporary + " cannot be written");
  std::size_t written = 0;
  while (written < contents.size()) {
    const ssize_t n = ::write(descriptor, contents.data() + written, contents.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    written += static_cast<std::size_t>(n);
  }
  const bool complete = written == contents.size() && ::fsync(descriptor) == 0;
  const std::string failure =
      complete ? "" : systemError("the record " + temporary + " cannot be written");
  ::close(descriptor);
  if (!complete || ::rename(temporary.c_str(), file.c_str()) != 0) {
    const std::string why =
        complete ? systemError("the record " + file + " cannot be replaced") : failure;
    ::unlink(temporary.c_str());
    return why;
  }
  return std::nullopt;
}

std::variant<RecordLock, std::string> RecordLock::take(const std::string& file) {
  const std::string folder = folderOf(file);
  if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) {
    return systemError("the folder " + folder + " cannot be made");
  }
  const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return systemError("the folder " + folder + " cannot be opened");
  while (::flock(descriptor, LOCK_EX) != 0) {
    if (errno != EINTR) {
      const std::string why = systemError("the folder " + folder + " cannot be locked");
      ::close(descriptor);
      return why;
    }
  }
  return RecordLock(descriptor);
}

RecordLock::RecordLock(RecordLock&& other) noexcept : descriptor_(other.descriptor_) {
  other.descriptor_ = -1;
}

RecordLock::~RecordLock() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

}  // namespace printers_setup
