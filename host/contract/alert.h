// Modal alerts, as the host provides them.
#pragma once

#include <string>
#include <vector>

namespace host {

struct Alert {
  std::string messageText;
  std::string informativeText;
  std::vector<std::string> buttons;

  void addButtonWithTitle(std::string title) { buttons.push_back(std::move(title)); }
};

class AlertPresenter {
 public:
  virtual ~AlertPresenter() = default;
  // Shows the alert and holds the host's input until the user presses one of its buttons;
  // returns that button's index.
  virtual std::size_t runModal(const Alert& alert) = 0;
};

}  // namespace host
