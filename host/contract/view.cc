/*
 * Keeps controls in the order added; find returns the first match.
 */
#include "host/contract/view.h"

namespace host {

void View::addControl(std::shared_ptr<Control> control) {
  if (!control) return;
  // Shares the flag itself, so later holds reach this control too.
  control->heldBy_ = userInputHeld_;
  controls_.push_back(std::move(control));
}

Control* View::find(std::string_view identifier) const {
  for (const auto& control : controls_) {
    if (control->identifier() == identifier) return control.get();
  }
  return nullptr;
}

}  // namespace host
