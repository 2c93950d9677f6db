#include "host/app/line_reader.h"

#include <algorithm>
#include <array>
#include <istream>

namespace host {
namespace {

constexpr std::size_t kChunkBytes = 16 * 1024;

}  // namespace

LineReader::Status LineReader::next(std::string& line) {
  line.clear();
  // One byte more than the bound is kept, for the "\r" of a line that is exactly as long as it.
  const std::size_t kept = maxLineBytes_ + 1;
  bool dropped = false;
  bool readAny = false;
  std::array<char, kChunkBytes> chunk;
  for (;;) {
    input_.getline(chunk.data(), chunk.size());
    auto stored = static_cast<std::size_t>(input_.gcount());
    readAny = readAny || stored > 0;
    const bool chunkFull = input_.fail() && !input_.eof() && !input_.bad();
    const bool newlineRead = !input_.fail() && !input_.eof();
    if (newlineRead) --stored;  // gcount counts the newline, which is not stored
    const std::size_t room = kept - line.size();
    line.append(chunk.data(), std::min(stored, room));
    dropped = dropped || stored > room;
    if (!chunkFull) break;
    input_.clear();  // a full chunk sets failbit; the line goes on
  }
  if (!readAny) return Status::end;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (dropped || line.size() > maxLineBytes_) {
    line.clear();
    return Status::tooLong;
  }
  return Status::line;
}

}  // namespace host
