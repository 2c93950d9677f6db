/*
 * Checks the parser through two tables, one of command lines it accepts and one of those it
 * refuses, without starting the program or touching a file.
 */
#include "programs/brelm-printers-setup/setup_command_line.h"

#include <gtest/gtest.h>

namespace printers_setup {
namespace {

TEST(SetupCommandLine, ReadsEachActionAndTheStateFile) {
  struct Case {
    std::vector<std::string> arguments;
    Action action;
    std::string stateFile;
  };
  const Case cases[] = {
      {{}, Action::setUp, kDefaultStateFile},
      {{"--remove"}, Action::remove, kDefaultStateFile},
      {{"--help"}, Action::help, kDefaultStateFile},
      {{"-h"}, Action::help, kDefaultStateFile},
      {{"--version"}, Action::version, kDefaultStateFile},
      {{"--state-file", "/tmp/x/queues"}, Action::setUp, "/tmp/x/queues"},
      {{"--state-file=/tmp/x y/queues", "--remove"}, Action::remove, "/tmp/x y/queues"},
      {{"--remove", "--remove"}, Action::remove, kDefaultStateFile},
  };
  for (const auto& c : cases) {
    const auto parsed = parseCommandLine(c.arguments);
    // ASSERT rather than EXPECT: it leaves the test at the first case refused, before the std::get
    // calls below would throw. The message after it is evaluated only on failure, when the variant
    // does hold a UsageError.
    ASSERT_TRUE(std::holds_alternative<Invocation>(parsed)) << std::get<UsageError>(parsed).message;
    EXPECT_EQ(std::get<Invocation>(parsed).action, c.action);
    EXPECT_EQ(std::get<Invocation>(parsed).stateFile, c.stateFile);
  }
}

TEST(SetupCommandLine, RefusesWhatItDoesNotKnow) {
  struct Case {
    std::vector<std::string> arguments;
    std::string says;
  };
  // In the first two rows the order matters, as the second action is the one that complains:
  // "--version --remove" must yield the message of --remove.
  const Case cases[] = {
      {{"--remove", "--help"}, "--help goes alone"},
      {{"--version", "--remove"}, "--remove goes"},
      {{"--state-file"}, "needs a file"},
      {{"--state-file", "relative/queues"}, "absolute path"},
      {{"--state-file="}, "absolute path"},
      {{"--state-file", "/var/lib/"}, "absolute path"},
      {{"--purge"}, "unknown argument '--purge'"},
      {{"remove"}, "unknown argument 'remove'"},
  };
  for (const auto& c : cases) {
    const auto parsed = parseCommandLine(c.arguments);
    ASSERT_TRUE(std::holds_alternative<UsageError>(parsed)) << c.says;
    // Looks for a part of the message, so the wording around it can change without breaking the
    // test.
    EXPECT_NE(std::get<UsageError>(parsed).message.find(c.says), std::string::npos)
        << std::get<UsageError>(parsed).message;
  }
}

}  // namespace
}  // namespace printers_setup
