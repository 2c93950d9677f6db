/*
 * Gives a button focus by Tab, not by click, and filters its events to paint a focus frame over
 * its picture. As the button's child, the filter is destroyed with it.
 */
#include "host/desktop/focusable_icon_button.h"

#include <QCoreApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

namespace host::desktop {

FocusableIconButton::FocusableIconButton(QAbstractButton& button)
    : QObject(&button), button_(button) {
  button.setFocusPolicy(Qt::TabFocus);
  button.installEventFilter(this);
}

bool FocusableIconButton::eventFilter(QObject* watched, QEvent* event) {
  if (watched != &button_ || event->type() != QEvent::Paint || !button_.hasFocus()) return false;
  // The button's own picture first, then the focus frame over it, within the same paint event.
  button_.removeEventFilter(this);
  // Sent with the filter still installed, the event would come back here and recurse without end.
  QCoreApplication::sendEvent(&button_, event);
  button_.installEventFilter(this);
  QPainter painter(&button_);
  QStyleOptionFocusRect frame;
  frame.initFrom(&button_);
  frame.rect = button_.rect().adjusted(1, 1, -1, -1);
  button_.style()->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, &painter, &button_);
  // Stops the button painting again over the frame.
  return true;
}

}  // namespace host::desktop
