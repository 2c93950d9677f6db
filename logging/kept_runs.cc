#include "logging/kept_runs.h"

namespace logging {

std::string_view keptRuns(std::string_view tail, bool startsTheFile, std::size_t budget) {
  if (startsTheFile && tail.size() <= budget) return tail;
  const std::size_t first = tail.size() > budget ? tail.size() - budget : 0;
  for (std::size_t at = first; at < tail.size(); ++at) {
    // A run starts after an empty line, with a line of its own (not another empty line).
    const bool runStarts = at == 0 ? startsTheFile : at >= 2 && tail.substr(at - 2, 2) == "\n\n";
    if (runStarts && tail[at] != '\n') return tail.substr(at);
  }
  for (std::size_t at = first == 0 ? 1 : first; at < tail.size(); ++at) {
    if (tail[at - 1] == '\n') return tail.substr(at);
  }
  return {};
}

}  // namespace logging
