// keychain-tool's commands for the print agent's queue items, against a private keychain and
// checked through secret-tool, which looks an item up by its "uri" as GTK's print dialog does.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/keychain_tool_arguments.h"
#include "testing/private_keychain.h"
#include "testing/program_run.h"

namespace keychain_tool {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing_support::ProgramResult;
using testing_support::runProgram;

constexpr char kUri[] = "ipp://localhost:631/printers/office";

ProgramResult tool(const std::vector<std::string>& arguments, std::string_view input = {}) {
  return runProgram(KEYCHAIN_TOOL, arguments, input);
}

// Account and server are fixed, so two calls with the same queue and address write the same
// attributes. The line feed added here is the one the tool takes off again.
ProgramResult addQueueItem(const std::string& queue, const std::string& uri,
                           const std::string& password) {
  return tool(
      {"add-print-queue-password", "-q", queue, "-u", uri, "-a", "alice", "-s", "192.0.2.10", "-w"},
      password + "\n");
}

// Reads through another program, so a mistake shared by the tool's own writing and listing would
// still show. The exit status is dropped: no item gives an empty string.
std::string lookUp(const std::string& uri) {
  return runProgram("secret-tool", {"lookup", "uri", uri}).out;
}

class QueueCommandsTest : public ::testing::Test {
 protected:
  // A skip here also skips the test's body, so no test meets an empty `keychain_`.
  void SetUp() override {
    if (!testing_support::PrivateKeychain::available()) {
      GTEST_SKIP() << "gnome-keyring-daemon is not installed";
    }
    keychain_.emplace();
  }
  // Made anew for each test, so no test sees another's items; optional, so that nothing is started
  // when the daemon is missing.
  std::optional<testing_support::PrivateKeychain> keychain_;
};

// What GTK reads back is the password as it was given, whatever it holds.
TEST_F(QueueCommandsTest, WrittenPasswordsAreFoundByTheQueuesAddress) {
  // Each holds something that quoting, trimming, encoding or a small buffer could spoil; the last
  // shows that only the final line feed is taken off.
  const std::vector<std::string> passwords = {"plain",
                                              "com,ma",
                                              "quote\"s 'n' \\back\\slashes",
                                              " spaces ",
                                              "mot de passe é 中文",
                                              std::string(4096, 'x'),
                                              "line\nfeed"};
  for (const auto& password : passwords) {
    // Cut so that the password of 4096 characters does not flood a failure's message.
    SCOPED_TRACE(password.substr(0, 40));
    const auto added = addQueueItem("office", kUri, password);
    ASSERT_EQ(added.exitStatus, 0) << added.err;
    EXPECT_EQ(lookUp(kUri), password);
  }
  // Written again with the same attributes: replaced, not doubled.
  const auto found = tool({"find-print-queue-passwords"});
  EXPECT_EQ(found.exitStatus, 0);
  // Compared whole: seven writes must leave a single block, and a password printed beside the
  // attributes would fail it too.
  EXPECT_EQ(found.out,
            "label = BRELM print queue office\nattribute.queue = office\n"
            "attribute.uri = ipp://localhost:631/printers/office\nattribute.user = alice\n"
            "attribute.server = 192.0.2.10\n");
}

// The pane's removal and the queues' removal each take their own items only.
TEST_F(QueueCommandsTest, ThePanesItemAndTheQueuesItemsAreRemovedApart) {
  ASSERT_EQ(addQueueItem("office", kUri, "pw").exitStatus, 0);
  // A second queue, so that the removal has to take more than one item. Its own address is not
  // looked up afterwards; the status 44 at the end shows that it went as well.
  ASSERT_EQ(addQueueItem("draft", "ipp://localhost:631/printers/draft", "pw").exitStatus, 0);
  // Same account and server as the queues' items, so a removal that went by those would take the
  // wrong ones.
  ASSERT_EQ(tool(testing_support::printServerWriteArguments("alice", "192.0.2.10", "WENDIXPRINTER"),
                 "pw\n")
                .exitStatus,
            0);

  EXPECT_EQ(tool({"delete-internet-password", "-l", "WENDIXPRINTER"}).exitStatus, 0);
  EXPECT_EQ(lookUp(kUri), "pw");

  // The removal above took the pane's item, so it is written again to be there when the queues'
  // items go.
  ASSERT_EQ(tool(testing_support::printServerWriteArguments("alice", "192.0.2.10", "WENDIXPRINTER"),
                 "pw\n")
                .exitStatus,
            0);
  EXPECT_EQ(tool({"delete-print-queue-passwords"}).exitStatus, 0);
  EXPECT_EQ(lookUp(kUri), "");
  EXPECT_EQ(tool({"find-internet-password", "-l", "WENDIXPRINTER"}).exitStatus, 0);

  // Nothing left to remove or find.
  EXPECT_EQ(tool({"delete-print-queue-passwords"}).exitStatus, 44);
  EXPECT_EQ(tool({"find-print-queue-passwords"}).exitStatus, 44);
}

// No fixture and no private keychain, so this runs without the daemon too. Each line has to fail
// before a Keychain is made; the row with empty input gets furthest, into add(), which refuses it
// after reading.
TEST(QueueCommandsLine, WrongCommandLinesAreRefusedWithoutTheKeychain) {
  // `says` is a part of the expected message, and shows that the line was refused for the intended
  // reason, since all rows share one exit status. The row with "-w" first also lacks options, but
  // the misplaced "-w" is met first. The byte \xff occurs nowhere in UTF-8.
  const struct {
    std::vector<std::string> arguments;
    std::string input;
    const char* says;
  } rows[] = {
      {{"add-print-queue-password", "-q", "office", "-u", kUri, "-a", "alice", "-s", "h"},
       "pw\n",
       "-w is required"},
      {{"add-print-queue-password", "-w", "-q", "office"}, "pw\n", "-w must come last"},
      {{"add-print-queue-password", "-q", "office", "-a", "alice", "-s", "h", "-w"},
       "pw\n",
       "-u is required"},
      {{"add-print-queue-password", "-q", "", "-u", kUri, "-a", "alice", "-s", "h", "-w"},
       "pw\n",
       "must not be empty"},
      {{"add-print-queue-password", "-q", "o", "-q", "p", "-u", kUri, "-a", "a", "-s", "h", "-w"},
       "pw\n",
       "-q is given twice"},
      {{"add-print-queue-password", "-q", "o", "-u", kUri, "-a", "a", "-s", "h", "-w"},
       "",
       "no password on standard input"},
      {{"add-print-queue-password", "-q", "o", "-u", kUri, "-a", "a", "-s", "\xff", "-w"},
       "pw\n",
       "not UTF-8"},
      {{"find-print-queue-passwords", "-w"}, "", "not an option"},
      {{"delete-print-queue-passwords", "-q", "office"}, "", "not an option"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.says);
    const auto result = tool(row.arguments, row.input);
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_THAT(result.err, HasSubstr(row.says));
    // "pw" is the password most rows send, and no message may repeat it. A new row must not expect
    // a text that contains these two letters together.
    EXPECT_THAT(result.err, Not(HasSubstr("pw")));
  }
}

}  // namespace
}  // namespace keychain_tool
