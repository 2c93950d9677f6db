// A modal notice: a headline, a text and a row of buttons, holding all other input of the
// window until one of the buttons is pressed.
//
// Escape answers as the button titled "Cancel", or as the only button when there is one;
// otherwise a button has to be pressed. Ctrl-C and Ctrl-Q quit the whole program, with exit status
// 1 (notices come before the installer's summary).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/contract/alert.h"
#include "host/terminal/finalcut.h"

namespace host::terminal {

class TextLabel;

class NoticeDialog final : public finalcut::FDialog {
 public:
  // `escapeAnswer`, when given, is what Escape answers, in place of the "Cancel" button.
  NoticeDialog(const Alert& alert, finalcut::FWidget* parent,
               std::optional<std::size_t> escapeAnswer = std::nullopt);
  ~NoticeDialog() override;

  // Shows the notice and returns the index of the button pressed. When the program quits
  // meanwhile, the Escape answer, or 0.
  std::size_t run();

 private:
  void adjustSize() override;
  void onKeyPress(finalcut::FKeyEvent* event) override;
  void answer(std::size_t index);

  std::vector<finalcut::FString> informativeLines_;
  std::unique_ptr<TextLabel> headline_;
  std::unique_ptr<TextLabel> informative_;
  std::vector<std::unique_ptr<finalcut::FButton>> buttons_;
  std::optional<std::size_t> escapeAnswer_;
  std::optional<std::size_t> answer_;
};

// Runs each alert as a NoticeDialog over the program's main window.
class NoticePresenter final : public AlertPresenter {
 public:
  std::size_t runModal(const Alert& alert) override;
};

}  // namespace host::terminal
