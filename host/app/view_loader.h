// Builds a pane's view from its bundle's view description and connects it to the view's owner.
//
// The description is JSON: {"size": {"width", "height"}, "controls": [CONTROL, ...]} where each
// CONTROL has "class" (TextField, SecureTextField, Label or Button), a unique "id", a "frame"
// [x, y, width, height] in character cells, and optionally "text" (fields and labels), "title"
// (buttons), "outlet" (the owner's outlet it is connected to), "delegate": "owner" (fields whose
// text changes reach the owner) and "action" (the owner's action a button sends).
#pragma once

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string_view>

#include "host/contract/installer_pane.h"
#include "host/contract/view.h"

namespace host {

class ViewLoadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ViewSize {
  int width = 0;
  int height = 0;
};

struct LoadedView {
  std::unique_ptr<View> view;
  ViewSize size;
};

// Throws ViewLoadError, naming what is wrong, when the description cannot be read or names an
// outlet, delegate or action the owner does not have.
LoadedView loadView(std::string_view description, ViewOwner& owner);
LoadedView loadViewFile(const std::filesystem::path& path, ViewOwner& owner);

}  // namespace host
