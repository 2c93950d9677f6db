// The notice: a window-modal dialog with an alert's message, informative text and buttons.
//
// The first button is the default one (Enter presses it); Escape answers with the "Cancel"
// button, or with the only one. Nothing in the window underneath takes input while it is open.
#pragma once

#include <QDialog>
#include <optional>

#include "host/contract/alert.h"

namespace host::desktop {

class NoticeDialog final : public QDialog {
 public:
  // `escapeAnswer`, when given, is what Escape answers, in place of the "Cancel" button.
  NoticeDialog(const Alert& alert, QWidget* parent,
               std::optional<std::size_t> escapeAnswer = std::nullopt);

  // Shows the dialog until it is answered; the index of the button, as AlertPresenter has it.
  std::size_t run();

 protected:
  void reject() override;

 private:
  void answer(std::size_t index);

  std::optional<std::size_t> answer_;
  std::optional<std::size_t> escapeAnswer_;
};

// Presents the pane's alerts over the installer's window.
class NoticePresenter final : public AlertPresenter {
 public:
  void setWindow(QWidget* window) { window_ = window; }
  std::size_t runModal(const Alert& alert) override;

 private:
  QWidget* window_ = nullptr;
};

}  // namespace host::desktop
