// The column of the installer's steps on the left of its window: numbered, the current one marked
// (a pointer before it, in bold), the finished ones checked, one that failed crossed in the error
// colour. Screen readers hear the same through each step's description ("current step", "done",
// "not done"), and meet the column as a panel named "Steps".
//
// The column is as wide in every language: its width comes from the font, not from the titles,
// which wrap when they are long, so the step's content beside it never moves sideways.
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
  // A step before the current one that did not get done.
  void setFailed(std::size_t index, bool failed);
  std::size_t current() const { return current_; }
  const QLabel& step(std::size_t index) const { return *labels_.at(index); }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void fixWidth();

  QStringList titles_;
  std::vector<QLabel*> marks_;
  std::vector<QLabel*> labels_;
  void showStep(std::size_t index);

  std::size_t current_ = 0;
  std::vector<bool> failed_;
};

}  // namespace host::desktop
