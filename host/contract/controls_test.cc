#include "host/contract/controls.h"

#include <gtest/gtest.h>

namespace host {
namespace {

struct CountingDelegate final : TextFieldDelegate {
  void controlTextDidChange(const Notification& notification) override {
    ++calls;
    last = notification.object;
  }
  int calls = 0;
  Control* last = nullptr;
};

TEST(TextField, OnlyTheUsersEditsReachTheDelegate) {
  TextField field("login");
  CountingDelegate delegate;
  field.setDelegate(&delegate);
  field.setStringValue("set by the program");
  EXPECT_EQ(delegate.calls, 0);
  field.userReplaceText("typed");
  EXPECT_EQ(delegate.calls, 1);
  EXPECT_EQ(delegate.last, &field);
  EXPECT_EQ(field.stringValue(), "typed");
}

TEST(TextField, TellsItsObserverOfEveryChangeOfWhatItShows) {
  TextField label("status");
  std::vector<std::string> shown;
  label.setDisplayObserver(
      [&](const Control& c) { shown.push_back(static_cast<const TextField&>(c).stringValue()); });
  label.setStringValue("Loading...");
  label.setStringValue("");
  EXPECT_EQ(shown, (std::vector<std::string>{"Loading...", ""}));
}

TEST(ClickGestureRecognizers, OneClickIsRecognizedOnceHoweverManyAreAttached) {
  TextField label("needHelp");
  label.click();  // none attached: nothing happens
  int fired = 0;
  for (int i = 0; i < 3; ++i) {
    label.addGestureRecognizer(std::make_shared<ClickGestureRecognizer>([&] { ++fired; }));
  }
  label.click();
  EXPECT_EQ(fired, 1);
  label.click();
  EXPECT_EQ(fired, 2);
  EXPECT_EQ(label.gestureRecognizerCount(), 3u);
}

TEST(Button, PressingSendsItsActionWithItselfAsSender) {
  Button button("info");
  Control* sender = nullptr;
  button.performClick();  // no action yet
  button.setAction([&](Control& s) { sender = &s; });
  button.performClick();
  EXPECT_EQ(sender, &button);
}

}  // namespace
}  // namespace host
