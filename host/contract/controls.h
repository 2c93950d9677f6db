// The controls a pane's view is built of, as a plug-in sees them.
//
// The host builds the controls from the bundle's view description and owns them through the view;
// a pane refers to them weakly. Two sides meet here: the program's side (stringValue,
// setStringValue, delegates, recognizers, actions) and the user's side (the user* and click
// members, performClick), which only the host's event handling calls. Text the program sets never
// reaches the delegate; each edit the user makes reaches it once. While the host holds the user's
// input for the control's view (View::holdUserInput), the user's side does nothing at all.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace host {

class Control;

// Sent to a text field's delegate after each change the user makes to its text.
struct Notification {
  Control* object = nullptr;
};

class TextFieldDelegate {
 public:
  virtual void controlTextDidChange(const Notification& notification) = 0;

 protected:
  ~TextFieldDelegate() = default;
};

// Recognizes a click on the control it is attached to and then calls its action.
class GestureRecognizer {
 public:
  virtual ~GestureRecognizer() = default;
  virtual void fire() = 0;
};

// A single click of the primary button. With default settings, several of them on one control
// compete for a click and only one recognizes it.
class ClickGestureRecognizer final : public GestureRecognizer {
 public:
  explicit ClickGestureRecognizer(std::function<void()> action) : action_(std::move(action)) {}
  void fire() override;

 private:
  std::function<void()> action_;
};

// Where a control sits in its view, in character cells from the view's top left corner.
struct Frame {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 1;
};

class Control {
 public:
  explicit Control(std::string identifier) : identifier_(std::move(identifier)) {}
  virtual ~Control() = default;
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  const std::string& identifier() const { return identifier_; }

  const Frame& frame() const { return frame_; }
  void setFrame(Frame frame) { frame_ = frame; }

  void addGestureRecognizer(std::shared_ptr<GestureRecognizer> recognizer);
  std::size_t gestureRecognizerCount() const { return recognizers_.size(); }

  // The user clicks the control once: one recognizer at most acts on it.
  void click();

  // True while the host holds the user's input for the view that holds this control.
  bool userInputHeld() const { return heldBy_ && *heldBy_; }

  // Lets the host redraw when the program changes what the control shows.
  void setDisplayObserver(std::function<void(const Control&)> observer);

 protected:
  void displayChanged() const;

 private:
  friend class View;

  std::string identifier_;
  Frame frame_;
  std::shared_ptr<const bool> heldBy_;  // the view's, shared so that it never dangles
  std::vector<std::shared_ptr<GestureRecognizer>> recognizers_;
  std::function<void(const Control&)> displayObserver_;
};

class TextField : public Control {
 public:
  using Control::Control;

  const std::string& stringValue() const { return text_; }
  void setStringValue(std::string text);

  // Where the byte first occurs in the text, as stringValue().find(byte) says, or npos. A
  // delegate asks on every change, and typing only adds at the end: the field remembers how far
  // it has searched for the last byte asked, so each keystroke searches only what it typed.
  std::size_t find(char byte) const;

  // Not owned: the delegate outlives the view, as the host tears the view down first.
  void setDelegate(TextFieldDelegate* delegate) { delegate_ = delegate; }
  TextFieldDelegate* delegate() const { return delegate_; }

  void setEditable(bool editable) { editable_ = editable; }
  bool isEditable() const { return editable_; }

  // The user's edits; each is one change and one call of the delegate. An entry takes no NUL
  // character from the user: an edit whose text holds one is refused, changes nothing and
  // returns false, so that no front end hands the pane a login that an argument list would cut
  // short. While the user's input is held, every edit is refused the same way.
  bool userReplaceText(std::string text);
  // Types the text at the end of the field, as a keystroke does.
  bool userInsertText(std::string_view text);
  // Deletes the field's last character (code point; a stray byte counts as one), as Backspace
  // at the end does; false when the field is empty.
  bool userDeleteBackward();

 private:
  void userChanged();
  // Forgets what the searches learnt beyond the first `kept` bytes, which are unchanged.
  void textChangedFrom(std::size_t kept);

  std::string text_;
  mutable char searchedByte_ = '\0';
  mutable std::size_t searchedBytes_ = 0;  // the first of them, if any, holds searchedByte_
  mutable std::size_t foundAt_ = std::string::npos;
  TextFieldDelegate* delegate_ = nullptr;
  bool editable_ = true;
};

// An entry whose text the host never shows.
class SecureTextField final : public TextField {
 public:
  using TextField::TextField;
};

class Button final : public Control {
 public:
  using Action = std::function<void(Control& sender)>;
  using Control::Control;

  const std::string& title() const { return title_; }
  void setTitle(std::string title) { title_ = std::move(title); }
  void setAction(Action action) { action_ = std::move(action); }

  // The user presses the button.
  void performClick();

 private:
  std::string title_;
  Action action_;
};

}  // namespace host
