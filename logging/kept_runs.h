// Which of a per-user log's earlier runs stay when a new run opens it (see user_log.h).
#pragma once

#include <cstddef>
#include <string_view>

namespace logging {

// The newest whole runs of `tail` that fit in `budget` bytes: the part of `tail` from the first
// run's start (the file's start, or just after an empty line) that leaves at most `budget` bytes.
// `tail` is the end of the file, the whole file when `startsTheFile`. When the newest run alone
// is larger, its last whole lines that fit; when not even a line fits, nothing.
std::string_view keptRuns(std::string_view tail, bool startsTheFile, std::size_t budget);

}  // namespace logging
