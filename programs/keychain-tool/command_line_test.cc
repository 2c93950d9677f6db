/*
 * Feeds argument lists to parseCommandLine and compares what comes back. One full add command,
 * kWrite, serves as the base: tests read it as it is, replace its account, or cut and insert at
 * fixed positions to break a rule. A helper unwraps the lists that must be accepted, while
 * refusals are compared by their exact message, which also pins down which rule speaks first when
 * several are broken.
 */
#include "programs/keychain-tool/command_line.h"

#include <gtest/gtest.h>

namespace keychain_tool {
namespace {

using Arguments = std::vector<std::string>;

// Other tests edit this list by index, so its order matters: the account is at 2, -l at 7, the
// label at 8, -s at 15 and -w at 17. It also holds four -T entries, the most allowed, so one more
// must be refused.
const Arguments kWrite = {"add-internet-password",
                          "-a",
                          "alice",
                          "-D",
                          "Network Password",
                          "-T",
                          "/Apps/Agent.app",
                          "-l",
                          "WENDIXPRINTER",
                          "-T",
                          "/Apps/Agent.app/Contents/MacOS/Agent",
                          "-T",
                          "group://NetAuth",
                          "-T",
                          "",
                          "-s",
                          "192.0.2.10",
                          "-w"};

// A refusal marks the test as failed and hands back a default Invocation, so the caller's checks
// still run. ADD_FAILURE is used because gtest's ASSERT macros need a function that returns void.
Invocation parsed(const Arguments& arguments) {
  const auto result = parseCommandLine(arguments);
  if (const auto* usage = std::get_if<UsageError>(&result)) {
    ADD_FAILURE() << "refused: " << usage->message;
    return {};
  }
  return std::get<Invocation>(result);
}

TEST(CommandLine, WriteTakesEveryAttributeAndTheTrustedAppsInOrder) {
  const auto invocation = parsed(kWrite);
  EXPECT_EQ(invocation.command, Command::addInternetPassword);
  EXPECT_EQ(invocation.account, "alice");
  EXPECT_EQ(invocation.kind, "Network Password");
  EXPECT_EQ(invocation.label, "WENDIXPRINTER");
  EXPECT_EQ(invocation.server, "192.0.2.10");
  EXPECT_EQ(invocation.trustedApps,
            (Arguments{"/Apps/Agent.app", "/Apps/Agent.app/Contents/MacOS/Agent", "group://NetAuth",
                       ""}));
}

TEST(CommandLine, OptionValuesAreTakenAsTheyAre) {
  // "-w" and "--help" would be misread if the parser judged a value by its looks, and the empty
  // account shows that being given is enough. The last value is "Jörg" in UTF-8.
  for (const std::string account :
       {"-leading dash", "-w", "--help", "", " two  spaces ", "o'brien \"q\"", "J\xC3\xB6rg"}) {
    SCOPED_TRACE(account);
    Arguments arguments = kWrite;
    arguments[2] = account;
    EXPECT_EQ(parsed(arguments).account, account);
  }
}

TEST(CommandLine, AcceptsTheShortestFormOfEachSubCommand) {
  struct Case {
    Arguments arguments;
    Command command;
    bool passwordOnly;
  };
  // Finding takes -w before or after -l, and --help after a sub-command is accepted although the
  // required options are absent.
  const Case cases[] = {
      {{"delete-internet-password", "-l", "WENDIXPRINTER"}, Command::deleteInternetPassword, false},
      {{"find-internet-password", "-l", "WENDIXPRINTER"}, Command::findInternetPassword, false},
      {{"find-internet-password", "-l", "WENDIXPRINTER", "-w"},
       Command::findInternetPassword,
       true},
      {{"find-internet-password", "-w", "-l", "WENDIXPRINTER"},
       Command::findInternetPassword,
       true},
      {{"add-internet-password", "-a", "bob", "-l", "L", "-s", "S", "-w"},
       Command::addInternetPassword,
       false},
      {{"--help"}, Command::help, false},
      {{"-h"}, Command::help, false},
      {{"--version"}, Command::version, false},
      {{"add-internet-password", "--help"}, Command::help, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    const auto invocation = parsed(c.arguments);
    EXPECT_EQ(invocation.command, c.command);
    EXPECT_EQ(invocation.passwordOnly, c.passwordOnly);
  }
  // A kind left out stays without a value, which differs from an empty one.
  EXPECT_EQ(parsed({"add-internet-password", "-a", "bob", "-l", "L", "-s", "S", "-w"}).kind,
            std::nullopt);
}

// A password typed where it does not belong must be refused and never echoed back.
TEST(CommandLine, RefusesBadCommandLinesWithoutQuotingThem) {
  const std::string secret = "hunter2-secret";
  // Each edit swaps one argument for any number of others, in order, on the list as it then
  // stands. So {1, {}} given twice removes -a and then "alice", which has moved up to index 1.
  const auto write = [&](std::initializer_list<std::pair<std::size_t, Arguments>> edits) {
    Arguments arguments = kWrite;
    for (const auto& [at, replacement] : edits) {
      arguments.erase(arguments.begin() + at, arguments.begin() + at + 1);
      arguments.insert(arguments.begin() + at, replacement.begin(), replacement.end());
    }
    return arguments;
  };
  Arguments afterW = kWrite;
  afterW.push_back(secret);
  // The extra entry goes in at the front, so it is the last -T of kWrite, the one with the empty
  // value, that breaks the limit.
  Arguments fiveTrusted = kWrite;
  fiveTrusted.insert(fiveTrusted.begin() + 1, {"-T", "fifth"});
  Arguments twoAccounts = kWrite;
  twoAccounts.insert(twoAccounts.begin() + 1, {"-a", "bob"});

  struct Case {
    Arguments arguments;
    std::string message;
  };
  const Case cases[] = {
      {{}, "no sub-command given"},
      {{secret}, "unknown sub-command"},
      {afterW, "-w must come last: the password is read from standard input only"},
      {write({{17, {"-w", secret}}}),
       "-w must come last: the password is read from standard input only"},
      {write({{17, {}}}), "-w is required: the password is read from standard input"},
      {write({{1, {secret}}}), "argument 2 is not an option of add-internet-password"},
      {write({{1, {"-p"}}}), "argument 2 is not an option of add-internet-password"},
      {write({{1, {}}, {1, {}}}), "-a ACCOUNT is required"},
      {write({{15, {}}, {15, {}}}), "-s SERVER is required"},
      {write({{7, {}}, {7, {}}}), "-l LABEL is required"},
      {write({{8, {""}}}), "the label must not be empty"},
      {write({{2, {"bad \xC3"}}}), "the value of -a is not UTF-8 text"},
      {fiveTrusted, "-T is given more than 4 times"},
      {twoAccounts, "-a is given twice"},
      {{"delete-internet-password"}, "-l LABEL is required"},
      {{"delete-internet-password", "-l"}, "-l needs a value"},
      {{"delete-internet-password", "-l", "L", "-a", "alice"},
       "argument 4 is not an option of delete-internet-password"},
      {{"delete-internet-password", "-l", "L", "-w"},
       "argument 4 is not an option of delete-internet-password"},
      {{"delete-internet-password", "-l", "L", secret},
       "argument 4 is not an option of delete-internet-password"},
      {{"find-internet-password", "-l", "L", "-w", "-w"}, "-w is given twice"},
      {{"find-internet-password", "-l", "L", "-l", "M"}, "-l is given twice"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    const auto result = parseCommandLine(c.arguments);
    // A list wrongly accepted ends the test here, as std::get below would throw on it.
    ASSERT_TRUE(std::holds_alternative<UsageError>(result));
    const std::string& message = std::get<UsageError>(result).message;
    EXPECT_EQ(message, c.message + " (see --help)");
    // The comparison above covers this only while the expected texts are free of the secret; this
    // line also fails if one of them is changed to quote it.
    EXPECT_EQ(message.find(secret), std::string::npos);
  }
}

}  // namespace
}  // namespace keychain_tool
