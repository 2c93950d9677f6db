/*
 * Feeds the buffer from a real pipe, written by a second thread with pauses, and compares what an
 * istream reads with what was sent. The table varies the bytes and how they are cut up; the last
 * test counts the hook's calls. The tests read to the end before the pipe object goes, as its
 * destructor waits for the writer.
 */
#include "host/app/waiting_input_buffer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <istream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace host {
namespace {

using namespace std::chrono_literals;

// A pipe whose write end a thread feeds in pieces, with pauses, then closes.
class FedPipe {
 public:
  FedPipe(std::vector<std::string> pieces, std::chrono::milliseconds pause, bool nonBlocking) {
    int ends[2];
    if (pipe(ends) != 0) throw std::runtime_error("pipe");
    read_ = ends[0];
    if (nonBlocking) fcntl(read_, F_SETFL, fcntl(read_, F_GETFL) | O_NONBLOCK);
    writer_ = std::thread([write = ends[1], pieces = std::move(pieces), pause] {
      for (const auto& piece : pieces) {
        std::this_thread::sleep_for(pause);
        // A pipe may take only part of a long piece, so the loop writes on from where the last
        // call stopped.
        for (std::size_t done = 0; done < piece.size();) {
          const auto n = ::write(write, piece.data() + done, piece.size() - done);
          if (n <= 0) break;
          done += static_cast<std::size_t>(n);
        }
      }
      // The reader meets the end of the input only once this end is closed.
      close(write);
    });
  }
  ~FedPipe() {
    // The writer is joined before the read end closes, as writing to a pipe without a reader
    // raises SIGPIPE.
    writer_.join();
    close(read_);
  }
  int readEnd() const { return read_; }

 private:
  int read_ = -1;
  std::thread writer_;
};

std::string readAll(WaitingInputBuffer& buffer) {
  std::istream input(&buffer);
  return {std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>()};
}

struct Feed {
  const char* name;
  std::vector<std::string> pieces;
  bool nonBlocking;
};
void PrintTo(const Feed& feed, std::ostream* out) { *out << feed.name; }

class WaitingInputBufferFeeds : public ::testing::TestWithParam<Feed> {};

// Whatever arrives, in however many pieces and however long, is read as it came, to the end.
TEST_P(WaitingInputBufferFeeds, ReadsEveryByteAsItCame) {
  const auto& feed = GetParam();
  std::string expected;
  for (const auto& piece : feed.pieces) expected += piece;
  FedPipe pipe(feed.pieces, 30ms, feed.nonBlocking);
  WaitingInputBuffer buffer(pipe.readEnd(), 5ms);
  EXPECT_EQ(readAll(buffer), expected);
}

std::string longMultiByteLine() {
  // The repeated text is 2 + 3 + 4 + 1 = 10 bytes, so a first read that fills the 65536-byte
  // buffer ends one byte into the four-byte character.
  std::string line;
  while (line.size() < 300 * 1024) line += "é€😀a";
  return line + "\n";
}

// The strings with NUL bytes give their lengths, as a plain literal would end at the first NUL.
INSTANTIATE_TEST_SUITE_P(
    Table, WaitingInputBufferFeeds,
    ::testing::Values(
        Feed{"Nothing", {}, false},
        Feed{"LinesInPieces", {"{\"do\":", "\"continue\"}\r\n{\"do\":\"quit\"}", "\n"}, false},
        Feed{"NulBytes", {std::string("ali\0ce\n", 7), std::string("\0\0\n", 3)}, false},
        Feed{"LongerThanTheBuffer", {longMultiByteLine(), "tail"}, false},
        Feed{"NonBlockingDescriptor", {"late\n", longMultiByteLine()}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WaitingInputBuffer, CallsTheHookWhileNothingComesAndNotOnceInputIsThere) {
  FedPipe pipe({"{\"do\":\"continue\"}\n"}, 300ms, false);
  WaitingInputBuffer buffer(pipe.readEnd(), 10ms);
  std::atomic<int> calls = 0;
  buffer.setWhileWaiting([&calls] { ++calls; });
  std::istream input(&buffer);
  std::string line;
  ASSERT_TRUE(std::getline(input, line));
  EXPECT_EQ(line, "{\"do\":\"continue\"}");
  const int whileSilent = calls;
  // About 30 calls fit in the wait; asking for 5 leaves room for a busy machine.
  EXPECT_GE(whileSilent, 5) << "a 300 ms wait in 10 ms polls";
  // The writer closes right after its one piece, so the end should show at once; one more poll may
  // pass if the close comes a little late.
  EXPECT_FALSE(std::getline(input, line));
  EXPECT_LE(calls - whileSilent, 1) << "the end of the input is not waited for";
}

}  // namespace
}  // namespace host
