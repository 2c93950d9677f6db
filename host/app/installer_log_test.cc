// The installer's own lines in the administrator's log: the steps the user reaches.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "host/app/installer.h"
#include "host/app/script_session.h"
#include "host/app/test_pane.h"

namespace host {
namespace {

using ::testing::ElementsAre;

// Five presses give eight lines: entering from the introduction or the summary logs one, and each
// of the three exit checks logs its start and its result.
TEST(InstallerLog, TellsEachStepAndEachExitCheckWithItsAnswer) {
  std::istringstream input;
  std::ostringstream output;
  ScriptSession session(input, output);
  Installer installer(session, session);
  std::vector<std::string> lines;
  // Each line is copied into a string, since a view need not outlive the call.
  installer.setLog([&lines](std::string_view line) { lines.emplace_back(line); });
  auto pane = std::make_unique<testing::TestPane>(installer);
  // Taken before ownership moves into the plug-in. Moving the unique_ptr does not move the pane,
  // so the reference stays valid.
  auto& seen = *pane;
  // Continue must be enabled on the pane, or the next press would return false and log nothing.
  seen.nextEnabledOnEnter = true;
  auto view = loadView(testing::kTestViewDescription, *pane);
  installer.attachPane(LoadedPlugin{"test", std::move(pane), std::move(view)});

  installer.pressContinue();
  seen.exitAnswer = false;
  installer.pressContinue();
  seen.exitAnswer = true;
  installer.pressContinue();
  installer.pressBack();
  installer.pressBack();
  EXPECT_THAT(lines, ElementsAre("step: the pane, from the introduction",
                                 "step: Continue on the pane, its exit check runs",
                                 "step: the pane stays: its exit check answered no",
                                 "step: Continue on the pane, its exit check runs",
                                 "step: the summary", "step: the pane, back from the summary",
                                 "step: Go Back on the pane, its exit check runs",
                                 "step: the introduction"));
}

}  // namespace
}  // namespace host
