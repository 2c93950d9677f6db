#include "host/contract/controls.h"

namespace host {

void ClickGestureRecognizer::fire() {
  if (action_) action_();
}

void Control::addGestureRecognizer(std::shared_ptr<GestureRecognizer> recognizer) {
  if (recognizer) recognizers_.push_back(std::move(recognizer));
}

void Control::click() {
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
  displayChanged();
}

void TextField::userReplaceText(std::string text) {
  text_ = std::move(text);
  displayChanged();
  if (delegate_) delegate_->controlTextDidChange(Notification{this});
}

void Button::performClick() {
  if (action_) action_(*this);
}

}  // namespace host
