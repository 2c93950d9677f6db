// Reads text input one line at a time while holding at most a bounded part of it: the rest of a
// longer line is read on to its end in chunks and dropped, so no line is ever held whole.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>

namespace host {

class LineReader {
 public:
  enum class Status { line, tooLong, end };

  // Lines of up to maxLineBytes bytes, not counting their end ("\n" or "\r\n"), are read.
  LineReader(std::istream& input, std::size_t maxLineBytes)
      : input_(input), maxLineBytes_(maxLineBytes) {}

  // The next line without its end, or tooLong (the line is dropped, `line` left empty), or end
  // once the input holds no more.
  Status next(std::string& line);

 private:
  std::istream& input_;
  std::size_t maxLineBytes_;
};

}  // namespace host
