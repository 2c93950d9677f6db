#include "host/contract/controls.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/utf8.h"

namespace host {
namespace {

using std::string_literals::operator""s;
using std::string_view_literals::operator""sv;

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

// Every edit of either side of an entry, plain or secure, on texts longer than the small-string
// buffer, with multi-byte characters and NUL bytes: the user's edits reach the delegate and the
// observer once each; an edit of the user's whose text holds a NUL is refused whole.
TEST(TextField, EveryEditOnLongMultiByteAndNulTexts) {
  const std::string texts[] = {
      "",
      "typed",
      "the login is longer than sixteen bytes",
      "j\xC3\xA9"
      "an dupont \xE2\x80\x93 mot de passe \xC3\xA9 \xEF\xBC\xA0 \xF0\x9F\x98\x80",
      "ali\0ce"s,
      "a long login with a NUL \0 in the middle, \xC3\xA9t\xC3\xA9"s,
  };
  for (const bool secure : {false, true}) {
    for (const auto& text : texts) {
      SCOPED_TRACE(::testing::PrintToString(text) + (secure ? ", secure" : ""));
      const bool holdsNul = text.find('\0') != std::string::npos;
      const auto pieces = support::codePoints(text);
      const auto made = secure ? std::make_unique<SecureTextField>("password")
                               : std::make_unique<TextField>("login");
      TextField& field = *made;
      CountingDelegate delegate;
      field.setDelegate(&delegate);
      std::vector<std::string> shown;
      field.setDisplayObserver([&](const Control& c) {
        shown.push_back(static_cast<const TextField&>(c).stringValue());
      });

      // The program's side takes any text and never reaches the delegate.
      field.setStringValue(text);
      EXPECT_EQ(field.stringValue(), text);
      EXPECT_EQ(delegate.calls, 0);
      field.setStringValue("");

      // Pasting: one change.
      const int calls = delegate.calls;
      EXPECT_EQ(field.userReplaceText(text), !holdsNul);
      EXPECT_EQ(field.stringValue(), holdsNul ? "" : text);
      EXPECT_EQ(delegate.calls, calls + (holdsNul ? 0 : 1));
      field.setStringValue("");

      // Typing one character at a time, then deleting them all: one change each.
      std::vector<std::string> expected;
      std::string typed;
      for (const auto piece : pieces) {
        const bool nul = piece == "\0"sv;
        EXPECT_EQ(field.userInsertText(piece), !nul);
        if (!nul) typed += piece;
        if (!nul) expected.push_back(typed);
      }
      EXPECT_EQ(field.stringValue(), typed);
      for (std::size_t i = expected.size(); i > 0; --i) {
        EXPECT_TRUE(field.userDeleteBackward());
        expected.push_back(i > 1 ? expected[i - 2] : "");
      }
      EXPECT_EQ(field.stringValue(), "");
      EXPECT_FALSE(field.userDeleteBackward()) << "nothing is left to delete";
      EXPECT_EQ(delegate.calls, calls + (holdsNul ? 0 : 1) + int(expected.size()));
      shown.erase(shown.begin(), shown.begin() + (holdsNul ? 3 : 4));  // the pasting part
      EXPECT_EQ(shown, expected);
    }
  }
}

// The field's own text handed back to it, as a front end might: it is read before it is changed.
// The field's search remembers what it has searched; after every kind of edit, and when another
// byte is asked for in between, it answers as a plain search of the text does.
TEST(TextField, FindAnswersAsASearchOfTheWholeTextAfterEveryEdit) {
  TextField field("login");
  const std::string longText(100, 'x');
  const auto check = [&field](char byte, const std::string& step) {
    EXPECT_EQ(field.find(byte), field.stringValue().find(byte))
        << "after " << step << ": '" << field.stringValue() << "'";
  };
  struct Edit {
    std::string step;
    std::function<void()> apply;
  };
  const std::vector<Edit> edits = {
      {"typing at the end", [&] { field.userInsertText("jos\xC3\xA9"); }},
      {"typing an @", [&] { field.userInsertText("@"); }},
      {"typing after the @", [&] { field.userInsertText(longText + "\xF0\x9F\x98\x80"); }},
      {"a second @", [&] { field.userInsertText("@b"); }},
      {"erasing past the second @",
       [&] {
         for (int i = 0; i < 3; ++i) field.userDeleteBackward();
       }},
      {"erasing back to the first @",
       [&] {
         for (int i = 0; i < 102; ++i) field.userDeleteBackward();
       }},
      {"erasing the only @", [&] { field.userDeleteBackward(); }},
      {"typing an @ again", [&] { field.userInsertText("\xE2\x82\xAC@"); }},
      {"a paste without @", [&] { field.userReplaceText(longText); }},
      {"a paste with @ first", [&] { field.userReplaceText("@" + longText); }},
      {"the program's text", [&] { field.setStringValue(longText + "@"); }},
      {"the program's text without @", [&] { field.setStringValue("abc"); }},
      {"emptied", [&] { field.setStringValue(""); }},
      {"typing into the empty field", [&] { field.userInsertText("a@"); }},
      {"an edit refused for its NUL", [&] { field.userInsertText("\0@"s); }},
  };
  for (const auto& [step, apply] : edits) {
    apply();
    check('@', step);
    check('x', step);  // another byte asked for in between
    check('@', step);
  }
}

TEST(TextField, TakesItsOwnTextAsTheEdit) {
  TextField field("login");
  field.setStringValue("a text longer than the small-string buffer");
  field.userInsertText(field.stringValue());
  EXPECT_EQ(field.stringValue(),
            "a text longer than the small-string buffera text longer than the small-string buffer");
  field.userReplaceText(field.stringValue().substr(2, 20));
  EXPECT_EQ(field.stringValue(), "text longer than the");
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
