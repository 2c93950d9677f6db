#include "host/app/installer.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "host/app/recording_workspace.h"
#include "host/app/script_session.h"
#include "host/app/test_pane.h"

namespace host {
namespace {

using nlohmann::json;

struct CountingAlerts final : AlertPresenter {
  std::size_t runModal(const Alert&) override {
    ++shown;
    return 0;
  }
  int shown = 0;
};

// The installer on the test pane, entered, with both entries filled and a help label that
// counts its clicks. Whatever `duringCheck` does runs inside the pane's exit check, where a
// window's event handling would run while the exchange holds the main thread.
struct InstallerOnThePane {
  InstallerOnThePane() : installer(workspace, alerts) {
    auto owned = std::make_unique<testing::TestPane>(installer);
    pane = owned.get();
    auto view = loadView(testing::kTestViewDescription, *owned);
    installer.attachPane(LoadedPlugin{"test", std::move(owned), std::move(view)});
    EXPECT_TRUE(installer.pressContinue());
    login().userReplaceText("alice");
    installer.paneView().find<TextField>("password")->userReplaceText("secret");
    installer.paneView()
        .find("needHelp")
        ->addGestureRecognizer(std::make_shared<ClickGestureRecognizer>([this] { ++helpClicks; }));
    pane->changes.clear();
    installer.setWhileBlocked([this] {
      if (duringCheck) duringCheck(*this);
      return true;
    });
  }

  TextField& login() const { return *installer.paneView().find<TextField>("login"); }

  testing::RecordingWorkspace workspace;
  CountingAlerts alerts;
  Installer installer;
  testing::TestPane* pane = nullptr;
  int helpClicks = 0;
  std::function<void(InstallerOnThePane&)> duringCheck;
};

struct Route {
  const char* name;
  // Returns what the route itself answered: true when it says it acted.
  std::function<bool(InstallerOnThePane&)> act;
};

// Every way a press, click or edit reaches the installer or the pane from a front end: the
// windows' keys, clicks and accessibility actions on Continue and Go Back all end in the
// installer's presses, and those on the pane's view in its controls' user side.
const std::vector<Route> kRoutes = {
    {"Continue", [](InstallerOnThePane& t) { return t.installer.pressContinue(); }},
    {"Go Back", [](InstallerOnThePane& t) { return t.installer.pressBack(); }},
    {"typed key", [](InstallerOnThePane& t) { return t.login().userInsertText("x"); }},
    {"pasted text", [](InstallerOnThePane& t) { return t.login().userReplaceText("pasted"); }},
    {"same text again", [](InstallerOnThePane& t) { return t.login().userReplaceText("alice"); }},
    {"deleted key", [](InstallerOnThePane& t) { return t.login().userDeleteBackward(); }},
    {"help label click",
     [](InstallerOnThePane& t) {
       t.installer.paneView().find("needHelp")->click();
       return t.helpClicks > 0;
     }},
    {"info button",
     [](InstallerOnThePane& t) {
       t.installer.paneView().find<Button>("info")->performClick();
       return t.alerts.shown > 0;
     }},
};

TEST(InstallerDuringTheExitCheck, NothingTheUserDoesReachesThePaneByAnyRoute) {
  for (const auto& route : kRoutes) {
    SCOPED_TRACE(route.name);
    InstallerOnThePane t;
    std::vector<bool> answers;
    bool runningInside = false;
    bool acted = false;
    t.duringCheck = [&](InstallerOnThePane& inside) {
      if (std::exchange(acted, true)) return;  // a nested check that got through acts no further
      runningInside = inside.installer.exitCheckRunning();
      // Three times, as a screen reader's user who thinks the first press went unheard.
      for (int i = 0; i < 3; ++i) answers.push_back(route.act(inside));
    };
    EXPECT_TRUE(t.installer.pressContinue());
    EXPECT_TRUE(runningInside);
    EXPECT_EQ(answers, std::vector<bool>(3, false));
    EXPECT_EQ(t.pane->exitAsked.size(), 1u) << "no nested exit check";
    EXPECT_EQ(t.installer.step(), InstallerStep::summary);
    EXPECT_EQ(t.login().stringValue(), "alice");
    EXPECT_TRUE(t.pane->changes.empty());
    EXPECT_EQ(t.helpClicks, 0);
    EXPECT_EQ(t.alerts.shown, 0);
    EXPECT_FALSE(t.installer.exitCheckRunning());
  }
}

TEST(InstallerDuringTheExitCheck, OnceTheCheckHasAnsweredEveryRouteActsAgain) {
  for (const auto& route : kRoutes) {
    SCOPED_TRACE(route.name);
    InstallerOnThePane t;
    t.pane->exitAnswer = false;  // refused: the pane stays, with its controls
    bool acted = false;
    t.duringCheck = [&](InstallerOnThePane& inside) {
      if (!std::exchange(acted, true)) route.act(inside);
    };
    EXPECT_TRUE(t.installer.pressContinue());
    EXPECT_EQ(t.installer.step(), InstallerStep::pane);
    t.duringCheck = nullptr;
    t.pane->exitAnswer = true;
    EXPECT_TRUE(route.act(t));
  }
}

TEST(InstallerDuringTheExitCheck, TheAutomationModesEventsAreRefused) {
  InstallerOnThePane t;
  // Events the automation mode would read while the check runs: each is answered, none acts.
  const std::string lines =
      "{\"do\":\"continue\"}\n{\"do\":\"back\"}\n"
      "{\"do\":\"type\",\"field\":\"login\",\"text\":\"x\"}\n"
      "{\"do\":\"erase\",\"field\":\"login\",\"count\":1}\n"
      "{\"do\":\"paste\",\"field\":\"password\",\"text\":\"other\"}\n"
      "{\"do\":\"click\",\"control\":\"needHelp\"}\n{\"do\":\"info\"}\n";
  std::istringstream input(lines);
  std::ostringstream output;
  ScriptSession session(input, output);  // it watches the status line for as long as it lives
  t.duringCheck = [&](InstallerOnThePane& inside) { session.run(inside.installer); };
  EXPECT_TRUE(t.installer.pressContinue());
  std::istringstream answers(output.str());
  int count = 0;
  for (std::string line; std::getline(answers, line); ++count) {
    const auto answer = json::parse(line);
    EXPECT_EQ(answer["error"], "the pane's exit check is running: nothing reaches the pane")
        << line;
    EXPECT_EQ(answer["login"], "alice");
    EXPECT_EQ(answer["passwordLength"], 6);
  }
  EXPECT_EQ(count, 7);
  EXPECT_EQ(t.pane->exitAsked.size(), 1u);
  EXPECT_TRUE(t.pane->changes.empty());
  EXPECT_EQ(t.helpClicks, 0);
  EXPECT_EQ(t.alerts.shown, 0);
}

}  // namespace
}  // namespace host
