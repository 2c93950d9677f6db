/*
 * Shows one of two marks in a box sized from the font: a child progress bar while busy, or an icon
 * painted by the widget itself for an error. setState() switches between them, and paintEvent()
 * reads the state it stored.
 */
#include "host/desktop/status_mark.h"

#include <QEvent>
#include <QPainter>

#include "host/app/translation.h"
#include "host/desktop/drawn_icons.h"

namespace host::desktop {

StatusMark::StatusMark(QWidget* parent) : QWidget(parent) {
  busy_ = new QProgressBar(this);
  busy_->setRange(0, 0);  // no end known: the bar sweeps back and forth
  busy_->setTextVisible(false);
  busy_->setAccessibleName(QString::fromUtf8(host::translated("Busy")));
  busy_->hide();
  fixSize();
}

void StatusMark::fixSize() {
  const int line = fontMetrics().height();
  // Twice as wide as high in every state; the bar fills it.
  setFixedSize(line * 2, line);
  busy_->setGeometry(rect());
}

void StatusMark::setState(State state) {
  if (state == state_) return;
  state_ = state;
  busy_->setVisible(state == State::busy);
  setAccessibleName(state == State::error ? QString::fromUtf8(host::translated("Error"))
                                          : QString());
  update();
}

void StatusMark::paintEvent(QPaintEvent*) {
  if (state_ != State::error) return;
  QPainter painter(this);
  const int side = height();
  // At a height of 16 the box is 32 wide and the mark starts at 32 - 16 - 4 = 12, which leaves a
  // gap of 4 before the text.
  errorMark(palette()).paint(&painter, QRect(width() - side - side / 4, 0, side, side));
}

void StatusMark::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::FontChange) fixSize();
  if (event->type() == QEvent::PaletteChange) update();
}

}  // namespace host::desktop
