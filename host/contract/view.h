// The pane's view: owns its controls for as long as it lives.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "host/contract/controls.h"

namespace host {

class View {
 public:
  void addControl(std::shared_ptr<Control> control);

  // While held, no click, press or edit of the user's reaches any of the view's controls, by
  // whatever route it comes (see Control). The host holds it while the pane's exit check runs:
  // its exchange holds the main thread, and the windows meanwhile go on answering their window
  // system and its accessibility clients.
  void holdUserInput(bool held) { *userInputHeld_ = held; }
  bool userInputHeld() const { return *userInputHeld_; }

  // The control with that identifier, or nothing.
  Control* find(std::string_view identifier) const;
  template <typename T>
  T* find(std::string_view identifier) const {
    return dynamic_cast<T*>(find(identifier));
  }

  const std::vector<std::shared_ptr<Control>>& controls() const { return controls_; }

 private:
  std::vector<std::shared_ptr<Control>> controls_;
  std::shared_ptr<bool> userInputHeld_ = std::make_shared<bool>(false);
};

}  // namespace host
