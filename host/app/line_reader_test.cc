/*
 * Checks the line reader against a table of inputs, each paired with a byte bound and the full
 * sequence of results expected. Each input is read through a string stream until the reader
 * reports its end, and the collected statuses and texts are compared as one vector. This way a
 * case also shows that reading resumes at the right place after a line that was dropped.
 */
#include "host/app/line_reader.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace host {
namespace {

using Status = LineReader::Status;

// One result of the reader; the defaulted comparison lets whole vectors of them be compared.
struct Read {
  Status status;
  std::string line;
  bool operator==(const Read&) const = default;
};

// GoogleTest finds this by its name and argument type when it prints a failed comparison. Texts
// are cut to 40 bytes because some cases hold 40000.
void PrintTo(const Read& read, std::ostream* out) {
  *out << (read.status == Status::line      ? "line "
           : read.status == Status::tooLong ? "tooLong "
                                            : "end ")
       << ::testing::PrintToString(read.line.size() > 40 ? read.line.substr(0, 40) + "..."
                                                         : read.line);
}

// Everything the reader makes of the input, up to and including its end.
std::vector<Read> readAll(const std::string& input, std::size_t maxLineBytes) {
  std::istringstream stream(input);
  LineReader reader(stream, maxLineBytes);
  std::vector<Read> reads;
  for (;;) {
    // The text starts out non-empty so that a call which fails to clear it, at the end of input
    // too, shows up as a mismatch.
    Read read{Status::end, "left over"};
    read.status = reader.next(read.line);
    reads.push_back(read);
    // The cap ends the loop after eleven results should the reader fail to report an end; the
    // longest case expects four.
    if (read.status == Status::end || reads.size() > 10) return reads;
  }
}

TEST(LineReader, BoundsEachLineAndReadsOnFromTheNext) {
  // Longer than the reader's chunks, so that lines run across several of them.
  const std::string longLine(40000, 'x');
  // The explicit length keeps all three bytes; without it the string would stop at the NUL and
  // hold just "a".
  const std::string nul("a\0b", 3);
  struct Case {
    const char* name;
    std::string input;
    std::size_t maxLineBytes;
    std::vector<Read> reads;
  };
  // With a bound of 8, "12345678\r\n" has nine bytes before its newline and must still pass, since
  // the "\r" belongs to the line's end. The 40000-byte lines take three chunks, and one more "x"
  // puts a line a single byte over that case's bound.
  const Case cases[] = {
      {"empty input", "", 8, {{Status::end, ""}}},
      {"lines and an empty one",
       "one\n\ntwo\n",
       8,
       {{Status::line, "one"}, {Status::line, ""}, {Status::line, "two"}, {Status::end, ""}}},
      {"last line without its end",
       "one\ntwo",
       8,
       {{Status::line, "one"}, {Status::line, "two"}, {Status::end, ""}}},
      {"CRLF ends",
       "one\r\ntwo\r\n",
       8,
       {{Status::line, "one"}, {Status::line, "two"}, {Status::end, ""}}},
      {"a NUL is kept for the caller to judge",
       nul + "\n",
       8,
       {{Status::line, nul}, {Status::end, ""}}},
      {"exactly the bound",
       "12345678\n12345678\r\n12345678",
       8,
       {{Status::line, "12345678"},
        {Status::line, "12345678"},
        {Status::line, "12345678"},
        {Status::end, ""}}},
      {"one byte over the bound",
       "123456789\nnext\n123456789\r\n",
       8,
       {{Status::tooLong, ""}, {Status::line, "next"}, {Status::tooLong, ""}, {Status::end, ""}}},
      {"far over the bound, across chunks",
       longLine + "\nnext\n" + longLine,
       8,
       {{Status::tooLong, ""}, {Status::line, "next"}, {Status::tooLong, ""}, {Status::end, ""}}},
      {"a bound beyond one chunk",
       longLine + "\n" + longLine + "x\nnext",
       40000,
       {{Status::line, longLine},
        {Status::tooLong, ""},
        {Status::line, "next"},
        {Status::end, ""}}},
      {"multi-byte text longer than sixteen bytes",
       "j\xC3\xA9"
       "an dupont \xF0\x9F\x98\x80 mot de passe\n",
       64,
       {{Status::line,
         "j\xC3\xA9"
         "an dupont \xF0\x9F\x98\x80 mot de passe"},
        {Status::end, ""}}},
  };
  for (const auto& c : cases) EXPECT_EQ(readAll(c.input, c.maxLineBytes), c.reads) << c.name;
}

}  // namespace
}  // namespace host
