// What stands before the pane's status line: nothing, a busy indicator while the installer waits
// on the pane (its "Loading..."), or the error mark once the line holds a refusal or an error,
// so that an error never shows by its colour alone. It keeps its size in every state, so the
// status text never moves sideways.
#pragma once

#include <QProgressBar>
#include <QWidget>

namespace host::desktop {

class StatusMark final : public QWidget {
 public:
  enum class State { none, busy, error };

  explicit StatusMark(QWidget* parent = nullptr);

  void setState(State state);
  State state() const { return state_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void fixSize();

  State state_ = State::none;
  QProgressBar* busy_ = nullptr;
};

}  // namespace host::desktop
