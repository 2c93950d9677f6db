/*
 * Drives the workspace with a platform whose answer is set by the test and a presenter that
 * records each alert instead of showing it, so both outcomes of openURL can be checked.
 */
#include "host/app/fallback_workspace.h"

#include <gtest/gtest.h>

#include <vector>

namespace host {
namespace {

struct ScriptedWorkspace final : Workspace {
  bool openURL(const std::string& url) override {
    asked.push_back(url);
    return opens;
  }
  bool opens = true;
  std::vector<std::string> asked;
};

struct RecordingPresenter final : AlertPresenter {
  std::size_t runModal(const Alert& alert) override {
    shown.push_back(alert);
    return 0;
  }
  std::vector<Alert> shown;
};

TEST(FallbackWorkspace, ShowsTheAddressOnlyWhenThePlatformCannotOpenIt) {
  // Non-ASCII bytes and an ampersand would reveal any escaping or trimming on the way to the
  // platform or the notice.
  const std::string url = "https://printers.example.org/help/\xC3\xA9t\xC3\xA9?a=1&b=2";
  for (const bool opens : {true, false}) {
    ScriptedWorkspace platform;
    platform.opens = opens;
    RecordingPresenter presenter;
    FallbackWorkspace workspace(platform, presenter);
    EXPECT_EQ(workspace.openURL(url), opens) << "the answer stays the platform's";
    EXPECT_EQ(platform.asked, std::vector<std::string>{url});
    // This has to stop the test on failure, since front() below needs a recorded alert.
    ASSERT_EQ(presenter.shown.size(), opens ? 0u : 1u);
    if (opens) continue;
    const auto& notice = presenter.shown.front();
    EXPECT_EQ(notice.messageText, "The page could not be opened");
    EXPECT_NE(notice.informativeText.find(url), std::string::npos) << notice.informativeText;
    EXPECT_EQ(notice.buttons, std::vector<std::string>{"OK"});
  }
}

}  // namespace
}  // namespace host
