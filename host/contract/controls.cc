/*
 * Carries out what the program and the user do to controls. In a text field both sides take the
 * same path: the text changes, the search memory is cut back to match, and then the observer is
 * told; for a user's edit the delegate follows last. Both callbacks therefore see the new text and
 * can search it.
 */
#include "host/contract/controls.h"

#include <algorithm>

#include "support/utf8.h"

namespace host {
namespace {

bool holdsNul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

}  // namespace

void ClickGestureRecognizer::fire() {
  if (action_) action_();
}

void Control::addGestureRecognizer(std::shared_ptr<GestureRecognizer> recognizer) {
  if (recognizer) recognizers_.push_back(std::move(recognizer));
}

void Control::click() {
  if (userInputHeld()) return;
  // Recognizers with default settings all want the same click; the first one attached wins it.
  if (!recognizers_.empty()) recognizers_.front()->fire();
}

void Control::setDisplayObserver(std::function<void(const Control&)> observer) {
  displayObserver_ = std::move(observer);
}

void Control::displayChanged() const {
  if (displayObserver_) displayObserver_(*this);
}

void TextField::setStringValue(std::string text) {
  text_ = std::move(text);
  textChangedFrom(0);
  displayChanged();
}

std::size_t TextField::find(char byte) const {
  if (byte != searchedByte_) {
    searchedByte_ = byte;
    searchedBytes_ = 0;
    foundAt_ = std::string::npos;
  }
  if (foundAt_ == std::string::npos && searchedBytes_ < text_.size()) {
    // After "jo" was searched for '@' in vain, typing "@b" resumes at byte 2 and finds it there.
    foundAt_ = text_.find(byte, searchedBytes_);
    searchedBytes_ = text_.size();
  }
  return foundAt_;
}

void TextField::textChangedFrom(std::size_t kept) {
  // A hit at or after `kept` is dropped, yet the bytes before it are known not to hold the byte,
  // so the next search may start at `kept`.
  searchedBytes_ = std::min(searchedBytes_, kept);
  if (foundAt_ != std::string::npos && foundAt_ >= kept) foundAt_ = std::string::npos;
}

bool TextField::userReplaceText(std::string text) {
  if (userInputHeld() || holdsNul(text)) return false;
  text_ = std::move(text);
  textChangedFrom(0);
  userChanged();
  return true;
}

bool TextField::userInsertText(std::string_view text) {
  if (userInputHeld() || holdsNul(text)) return false;
  text_ += text;  // well defined even when the text is a view into text_ itself
  // Only the size of `text` is used here: if it was a view into text_, the append may have moved
  // the bytes it points to.
  textChangedFrom(text_.size() - text.size());
  userChanged();
  return true;
}

bool TextField::userDeleteBackward() {
  if (userInputHeld() || text_.empty()) return false;
  text_.resize(text_.size() - support::lastCodePointLength(text_));
  textChangedFrom(text_.size());
  userChanged();
  return true;
}

void TextField::userChanged() {
  displayChanged();
  if (delegate_) delegate_->controlTextDidChange(Notification{this});
}

void Button::performClick() {
  if (action_ && !userInputHeld()) action_(*this);
}

}  // namespace host
