// A fleet's worth of members' runs on one machine: the product installed as a package installs
// it (under a root of its own, DESTDIR, as dpkg --root would), then 200 attempts, refused and
// granted in turn, through the installed installer's automation mode against brelm-dev-service,
// with the real keychain tool on a private keychain. After each run: the exit status, the lines of
// its log, and exactly one item, the last granted account's. Long (label load: `ctest -LE load`
// skips it); it prints its figures.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "build_settings/build_settings.h"
#include "testing/child_process.h"
#include "testing/dev_service.h"
#include "testing/private_keychain.h"
#include "testing/program_run.h"
#include "testing/temporary_folder.h"

namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using testing_support::ChildProcess;

constexpr int kRuns = 100;  // each run one refused and one granted attempt

struct Account {
  const char* login;
  const char* password;
};
// The demo accounts, one with a space and a multi-byte password.
const Account kAccounts[] = {
    {"alice", "wonderland"}, {"bob", "builder"}, {"jean dupont", "mot de passe \u00e9"}};

class FleetSoak : public ::testing::Test {
 protected:
  const testing_support::TemporaryFolder temporary_;
  const std::filesystem::path& folder_ = temporary_.path();
};

TEST_F(FleetSoak, TwoHundredAttemptsOfTheInstalledPackageEachLeaveOneItemAndItsLog) {
  if (!testing_support::PrivateKeychain::available()) GTEST_SKIP() << "no keychain";
  const auto root = folder_ / "root";
  {
    ChildProcess install({CMAKE_PROGRAM, "--install", PROJECT_BUILD_DIR},
                         {"DESTDIR=" + root.string()});
    while (install.readLine(120s)) {
    }
    ASSERT_EQ(install.exitCode(120s), 0) << install.errorOutput();
  }
  const std::string installer = (root / INSTALL_PREFIX_RELATIVE / "bin/installer-host").string();
  ASSERT_TRUE(std::filesystem::exists(installer)) << installer;

  // The installed pane's own endpoint, that of the build (the demo's port).
  const testing_support::DevService service;
  ASSERT_TRUE(service.listening()) << service.failure();
  const testing_support::PrivateKeychain keychain;
  const std::string keychainTool(build_settings::keychainToolPath);

  int failures = 0;
  std::vector<double> runSeconds;
  const auto started = std::chrono::steady_clock::now();
  for (int run = 0; run < kRuns; ++run) {
    const Account& account = kAccounts[run % std::size(kAccounts)];
    const auto log = folder_ / ("run-" + std::to_string(run) + ".log");
    const std::vector<nlohmann::json> events = {
        {{"do", "continue"}},
        {{"do", "type"}, {"field", "login"}, {"text", account.login}},
        {{"do", "type"}, {"field", "password"}, {"text", "not the password"}},
        {{"do", "continue"}},
        {{"do", "erase"}, {"field", "password"}, {"count", 16}},
        {{"do", "type"}, {"field", "password"}, {"text", account.password}},
        {{"do", "continue"}},
    };
    const auto runStarted = std::chrono::steady_clock::now();
    ChildProcess process({installer, "--script", "--log", log.string()},
                         {"XDG_STATE_HOME=" + (folder_ / "state").string()});
    for (const auto& event : events) process.writeInput(event.dump() + "\n");
    process.closeInput();
    std::vector<nlohmann::json> answers;
    while (const auto line = process.readLine(30s)) answers.push_back(nlohmann::json::parse(*line));
    const int status = process.exitCode(60s);
    runSeconds.push_back(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - runStarted).count());

    bool good = status == 0 && answers.size() == events.size();
    EXPECT_EQ(status, 0) << "run " << run << ": " << process.errorOutput();
    EXPECT_EQ(answers.size(), events.size()) << "run " << run;
    if (answers.size() == events.size()) {
      good = good && answers[3]["step"] == "pane" && answers[6]["step"] == "summary";
      EXPECT_EQ(answers[3]["step"], "pane") << "run " << run << ": refused";
      EXPECT_EQ(answers[6]["step"], "summary") << "run " << run << ": granted";
    }
    const std::string text = testing_support::fileContents(log);
    for (const char* line :
         {"exchange with https://localhost:", "verdict: refused by the service\n",
          "verdict: granted\n", "keychain-tool add-internet-password: exit status 0 after ",
          "installer-host ends with exit status 0\n"}) {
      good = good && text.find(line) != std::string::npos;
      EXPECT_THAT(text, HasSubstr(line)) << "run " << run;
    }
    good = good && text.find(account.password) == std::string::npos;
    EXPECT_THAT(text, ::testing::Not(HasSubstr(account.password))) << "run " << run;

    const auto items = testing_support::runProgram(
        keychainTool, {"find-internet-password", "-l", "WENDIXPRINTER"});
    const auto secrets = testing_support::runProgram(
        keychainTool, {"find-internet-password", "-l", "WENDIXPRINTER", "-w"});
    // One "label = ..." line an item (its attributes follow, "attribute.label" among them).
    std::size_t count = 0;
    std::istringstream lines(items.out);
    for (std::string line; std::getline(lines, line);)
      count += line.starts_with("label = ") ? 1 : 0;
    const bool oneItem = count == 1 &&
                         items.out.find("attribute.user = " + std::string(account.login) + "\n") !=
                             std::string::npos &&
                         secrets.out == std::string(account.password) + "\n";
    EXPECT_TRUE(oneItem) << "run " << run << ": " << items.out;
    good = good && oneItem;
    if (!good) ++failures;
  }
  const double total =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::sort(runSeconds.begin(), runSeconds.end());
  std::cout << "fleet soak: " << 2 * kRuns << " attempts in " << kRuns << " runs, " << total
            << " s in all; a run's median " << runSeconds[runSeconds.size() / 2] << " s, slowest "
            << runSeconds.back() << " s; runs that failed a check: " << failures << '\n';
}

}  // namespace
