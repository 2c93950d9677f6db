/*
 * Builds one grid row for each title, a label for the mark and a label for the text, and
 * afterwards only rewrites those labels. The current index and the failure flags decide how a row
 * looks: setCurrent and setFailed change them, and showStep derives the row's mark, weight, colour
 * and accessible texts from them. The rows are made once, in the constructor, so the vectors of
 * marks, labels and flags stay equally long and share the index of the title.
 */
#include "host/desktop/step_list.h"

#include <QEvent>
#include <QGridLayout>

#include "host/app/translation.h"
#include "host/desktop/accessibility.h"
#include "host/desktop/drawn_icons.h"

namespace host::desktop {
namespace {

// Room for about this many characters of a title on one line.
constexpr int kColumnCharacters = 30;

}  // namespace

StepList::StepList(const QStringList& titles, QWidget* parent) : QFrame(parent), titles_(titles) {
  markPanel(*this);
  setAccessibleName(QString::fromUtf8(host::translated("Steps")));
  setFrameShape(QFrame::StyledPanel);
  setBackgroundRole(QPalette::AlternateBase);
  setAutoFillBackground(true);
  // The marks in a column of their own, so that the numbers stay lined up.
  auto* grid = new QGridLayout(this);
  for (qsizetype i = 0; i < titles_.size(); ++i) {
    auto* mark = new QLabel(this);
    markDecoration(*mark);  // the descriptions say the same
    mark->setTextFormat(Qt::PlainText);
    mark->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    mark->setFixedWidth(mark->fontMetrics().height());  // whichever mark it shows
    auto* label = new QLabel(this);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    grid->addWidget(mark, int(i), 0);
    grid->addWidget(label, int(i), 1);
    marks_.push_back(mark);
    labels_.push_back(label);
  }
  grid->setColumnStretch(1, 1);
  // The empty row below the last title takes the spare height, so the steps stay together at the
  // top.
  grid->setRowStretch(int(titles_.size()), 1);
  fixWidth();
  failed_.assign(labels_.size(), false);
  setCurrent(0);
}

// With an average character 8 pixels wide, the column is 240 pixels wide.
void StepList::fixWidth() { setFixedWidth(fontMetrics().averageCharWidth() * kColumnCharacters); }

void StepList::changeEvent(QEvent* event) {
  QFrame::changeEvent(event);
  if (event->type() == QEvent::FontChange) fixWidth();
}

// Every row is shown anew, because a jump from 0 to 2 changes rows 0, 1 and 2 at once.
void StepList::setCurrent(std::size_t index) {
  current_ = index;
  for (std::size_t i = 0; i < labels_.size(); ++i) showStep(i);
}

// An index past the end throws from at() before anything changes. The flag outlasts changes of the
// current step, and shows only while its step lies before the current one.
void StepList::setFailed(std::size_t index, bool failed) {
  if (failed_.at(index) == failed) return;
  failed_[index] = failed;
  showStep(index);
}

// With step 2 current and only failed_[1] set, row 0 gets the check, row 1 the cross, row 2 the
// pointer in bold, and row 3 no mark.
void StepList::showStep(std::size_t i) {
  const bool marked = i == current_;
  const bool done = i < current_ && !failed_[i];
  const bool failed = i < current_ && failed_[i];
  auto* label = labels_[i];
  auto look = label->font();
  look.setBold(marked);
  label->setFont(look);
  marks_[i]->setText(marked   ? QStringLiteral("\u25B8")
                     : done   ? QStringLiteral("\u2713")
                     : failed ? QStringLiteral("\u2717")
                              : QString());
  showInErrorColour(*marks_[i], failed);
  label->setText(QString::number(i + 1) + QStringLiteral(". ") + titles_[qsizetype(i)]);
  label->setAccessibleName(label->text());
  label->setAccessibleDescription(marked   ? QString::fromUtf8(host::translated("current step"))
                                  : done   ? QString::fromUtf8(host::translated("done"))
                                  : failed ? QString::fromUtf8(host::translated("not done"))
                                           : QString());
}

}  // namespace host::desktop
