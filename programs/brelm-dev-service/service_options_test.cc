/*
 * Runs parseCommandLine on argument lists built from literals and checks the resulting alternative
 * of Command, its fields, or the UsageError. Most serve cases start from one complete set of
 * required options, so that the options added to it decide the outcome. Loopback addresses are
 * tested directly as well.
 */
#include "programs/brelm-dev-service/service_options.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace dev_service {
namespace {

// Differs from the 0 that ServeOptions starts with, so a default that was not passed through would
// show up.
constexpr std::int64_t kBuildMultiplier = 7919;

// The views point at string literals and ServeOptions and HashPasswordOptions hold their own
// strings, so the result stays valid after the vector is gone.
Command parse(std::vector<std::string_view> arguments) {
  return parseCommandLine(arguments, kBuildMultiplier);
}

const std::vector<std::string_view> kRequired = {"--cert", "c.pem",      "--key",
                                                 "k.pem",  "--accounts", "a.json"};

// The required options go in front, which leaves the added ones at the end; a final "--port"
// therefore really has no value after it.
std::vector<std::string_view> requiredAnd(std::vector<std::string_view> more) {
  more.insert(more.begin(), kRequired.begin(), kRequired.end());
  return more;
}

TEST(DevServiceOptions, ServesWithDefaultsAndTheBuildsMultiplier) {
  const auto options = std::get<ServeOptions>(parse(kRequired));
  EXPECT_EQ(options.bindAddress, "127.0.0.1");
  EXPECT_EQ(options.port, 47443);
  EXPECT_EQ(options.certFile, "c.pem");
  EXPECT_EQ(options.keyFile, "k.pem");
  EXPECT_EQ(options.accountsFile, "a.json");
  EXPECT_EQ(options.tokenMultiplier, kBuildMultiplier);
}

TEST(DevServiceOptions, ReadsEveryServeOption) {
  // Port 0 and the smallest 64-bit integer are the lower ends of their ranges, and both must be
  // accepted.
  const auto options = std::get<ServeOptions>(parse(
      requiredAnd({"--bind", "::1", "--port", "0", "--token-multiplier", "-9223372036854775808"})));
  EXPECT_EQ(options.bindAddress, "::1");
  EXPECT_EQ(options.port, 0);
  EXPECT_EQ(options.tokenMultiplier, std::numeric_limits<std::int64_t>::min());
}

TEST(DevServiceOptions, ReadsHashPassword) {
  const auto options =
      std::get<HashPasswordOptions>(parse({"hash-password", "--login", "jean dupont"}));
  EXPECT_EQ(options.login, "jean dupont");
  EXPECT_EQ(options.iterations, kDefaultIterations);
  EXPECT_EQ(std::get<HashPasswordOptions>(
                parse({"hash-password", "--login", "bob", "--iterations", "10000"}))
                .iterations,
            10000);
}

TEST(DevServiceOptions, HelpWinsWherePossible) {
  EXPECT_TRUE(std::holds_alternative<HelpRequested>(parse({"--help"})));
  // No certificate, key or accounts file is given, which shows that help is answered before the
  // required options are checked.
  EXPECT_TRUE(std::holds_alternative<HelpRequested>(parse({"--port", "1", "--help"})));
  EXPECT_TRUE(std::holds_alternative<HelpRequested>(parse({"hash-password", "--help"})));
}

TEST(DevServiceOptions, VersionStandsAlone) {
  EXPECT_TRUE(std::holds_alternative<VersionRequested>(parse({"--version"})));
  // Among other arguments the word is just an unknown option, in either form of the command line.
  EXPECT_THROW(parse({"--port", "1", "--version"}), UsageError);
  EXPECT_THROW(parse({"hash-password", "--version"}), UsageError);
}

TEST(DevServiceOptions, RefusesBadCommandLines) {
  // Number cases fail for different reasons: 65536 and 9223372036854775808 are one past the
  // largest value, "-1" has a sign an unsigned type does not take, and "0x10" stops after the 0
  // with "x10" left over. "localhost" fails because names are not resolved.
  const std::vector<std::vector<std::string_view>> cases = {
      {},
      {"--cert", "c.pem", "--key", "k.pem"},
      {"--key", "k.pem", "--accounts", "a.json"},
      requiredAnd({"--port"}),
      requiredAnd({"--port", "65536"}),
      requiredAnd({"--port", "-1"}),
      requiredAnd({"--port", "80x"}),
      requiredAnd({"--port", ""}),
      requiredAnd({"--token-multiplier", "9223372036854775808"}),
      requiredAnd({"--token-multiplier", "+5"}),
      requiredAnd({"--token-multiplier", "0x10"}),
      requiredAnd({"--bind", "0.0.0.0"}),
      requiredAnd({"--bind", "192.168.1.10"}),
      requiredAnd({"--bind", "localhost"}),
      requiredAnd({"--verbose"}),
      requiredAnd({"extra"}),
      {"hash-password"},
      {"hash-password", "--login"},
      {"hash-password", "--login", ""},
      {"hash-password", "--login", "caf\xE9"},
      {"hash-password", "--login", "bob", "--iterations", "0"},
      {"hash-password", "--login", "bob", "--password", "builder"},
  };
  for (const auto& arguments : cases) {
    EXPECT_THROW(parse(arguments), UsageError) << testing::PrintToString(arguments);
  }
}

TEST(DevServiceLoopbackAddress, AcceptsOnlyNumericLoopbackAddresses) {
  struct Case {
    const char* address;
    bool loopback;
  };
  const Case cases[] = {
      {"127.0.0.1", true},       {"127.255.255.254", true}, {"::1", true},
      {"0:0:0:0:0:0:0:1", true}, {"0.0.0.0", false},        {"::", false},
      {"128.0.0.1", false},      {"10.0.0.1", false},       {"::ffff:127.0.0.1", false},
      {"localhost", false},      {"127.1", false},          {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isLoopbackAddress(c.address), c.loopback) << c.address;
  }
}

}  // namespace
}  // namespace dev_service
