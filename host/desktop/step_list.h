// The column of the installer's steps on the left of its window, the current one marked (a
// pointer before it, in bold, and "current step" for screen readers).
#pragma once

#include <QFrame>
#include <QLabel>
#include <QStringList>
#include <vector>

namespace host::desktop {

class StepList final : public QFrame {
 public:
  StepList(const QStringList& titles, QWidget* parent);

  void setCurrent(std::size_t index);
  std::size_t current() const { return current_; }

 private:
  QStringList titles_;
  std::vector<QLabel*> labels_;
  std::size_t current_ = 0;
};

}  // namespace host::desktop
