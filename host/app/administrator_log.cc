/*
 * Fans one line out to the optional per-user log first, then to the files in the order they were
 * added. Both the one-argument write and the sink end in the two-argument write, which stamps the
 * line once, so all destinations get the same text and time. With no destination it returns before
 * formatting anything.
 */
#include "host/app/administrator_log.h"

#include "logging/closing_line.h"
#include "logging/log_line.h"

namespace host {

AdministratorLog AdministratorLog::open(const std::string& path) {
  AdministratorLog log;
  log.add(path == "-" ? logging::LogFile::standardError() : logging::LogFile::open(path));
  return log;
}

void AdministratorLog::add(logging::LogFile file) { files_.push_back(std::move(file)); }

// A second per-user log replaces the first, whereas files accumulate.
void AdministratorLog::add(logging::UserLog log) { userLog_.emplace(std::move(log)); }

std::optional<std::filesystem::path> AdministratorLog::userLogPath() const {
  if (!userLog_) return std::nullopt;
  return userLog_->path();
}

void AdministratorLog::write(std::string_view line) const {
  write(line, std::chrono::system_clock::now());
}

void AdministratorLog::write(std::string_view line,
                             std::chrono::system_clock::time_point when) const {
  if (files_.empty() && !userLog_) return;
  const std::string whole = logging::logLine(line, when);
  if (userLog_) userLog_->append(whole);
  for (const auto& file : files_) file.append(whole);
}

std::function<void(std::string_view)> AdministratorLog::sink() const {
  return [this](std::string_view line) { write(line); };
}

void AdministratorLog::leaveClosingLineOnQuitSignals() const {
  // The descriptors are gathered now, so a destination added after this call is not among them.
  std::vector<int> descriptors;
  if (userLog_) descriptors.push_back(userLog_->descriptor());
  for (const auto& file : files_) descriptors.push_back(file.descriptor());
  logging::leaveClosingLineOnQuitSignals("installer-host", descriptors);
}

}  // namespace host
