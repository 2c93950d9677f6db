#include "host/desktop/step_list.h"

#include <QVBoxLayout>

#include "host/app/translation.h"

namespace host::desktop {

StepList::StepList(const QStringList& titles, QWidget* parent) : QFrame(parent), titles_(titles) {
  setFrameShape(QFrame::StyledPanel);
  setBackgroundRole(QPalette::AlternateBase);
  setAutoFillBackground(true);
  auto* column = new QVBoxLayout(this);
  for (qsizetype i = 0; i < titles_.size(); ++i) {
    auto* label = new QLabel(this);
    label->setTextFormat(Qt::PlainText);
    column->addWidget(label);
    labels_.push_back(label);
  }
  column->addStretch(1);
  current_ = labels_.size();
  setCurrent(0);
}

void StepList::setCurrent(std::size_t index) {
  current_ = index;
  for (std::size_t i = 0; i < labels_.size(); ++i) {
    const bool marked = i == index;
    auto* label = labels_[i];
    auto look = label->font();
    look.setBold(marked);
    label->setFont(look);
    // The pointer's room is kept on every line, so that the titles stay lined up.
    label->setText((marked ? QStringLiteral("\u25B8 ") : QStringLiteral("\u2002\u2002")) +
                   titles_[qsizetype(i)]);
    label->setAccessibleName(titles_[qsizetype(i)]);
    label->setAccessibleDescription(marked ? QString::fromUtf8(host::translated("current step"))
                                           : QString());
  }
}

}  // namespace host::desktop
