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

  // The control with that identifier, or nothing.
  Control* find(std::string_view identifier) const;
  template <typename T>
  T* find(std::string_view identifier) const {
    return dynamic_cast<T*>(find(identifier));
  }

  const std::vector<std::shared_ptr<Control>>& controls() const { return controls_; }

 private:
  std::vector<std::shared_ptr<Control>> controls_;
};

}  // namespace host
