// A label of the pane's view, shown as plain text, that acts as a link while it has an action:
// drawn in the desktop's link colour and underlined, with a pointing-hand cursor, in the Tab
// order; a click of the primary button, or Enter or Space while it has the focus, runs the
// action once.
#pragma once

#include <QLabel>
#include <functional>

namespace host::desktop {

class LinkLabel final : public QLabel {
 public:
  explicit LinkLabel(QWidget* parent = nullptr);

  // An empty action makes it a plain label again.
  void setLinkAction(std::function<void()> action);
  bool isLink() const { return static_cast<bool>(action_); }
  // Runs the action, if any: a click, a key, or a screen reader's "Press".
  void activate();
  // Drawn in the error colour while it is no link (the status line holding a refusal).
  void setErrorLook(bool error);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void applyLook();

  std::function<void()> action_;
  bool pressedOnIt_ = false;
  bool error_ = false;
};

}  // namespace host::desktop
