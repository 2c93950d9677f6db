/*
 * Whether action_ holds a function decides how the label looks and what it answers to. The setters
 * store their value and call applyLook, which derives font, colour, cursor and focus policy from
 * it, while the mouse and key handlers ask isLink before they reach activate.
 */
#include "host/desktop/link_label.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

#include "host/desktop/drawn_icons.h"

namespace host::desktop {

LinkLabel::LinkLabel(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  setTextInteractionFlags(Qt::NoTextInteraction);
  applyLook();
}

void LinkLabel::setLinkAction(std::function<void()> action) {
  action_ = std::move(action);
  applyLook();
}

void LinkLabel::setErrorLook(bool error) {
  if (error == error_) return;
  error_ = error;
  applyLook();
}

void LinkLabel::applyLook() {
  auto look = font();
  look.setUnderline(isLink());
  setFont(look);
  // The link colour follows the desktop's palette, light or dark, as it changes; an empty
  // palette inherits everything.
  QPalette colours;
  // The link colour wins over the error colour; error_ is kept, so taking the action away brings
  // the error colour back.
  if (isLink()) {
    colours.setColor(QPalette::WindowText, QGuiApplication::palette().color(QPalette::Link));
  } else if (error_) {
    colours.setColor(QPalette::WindowText, errorColour(QGuiApplication::palette()));
  }
  setPalette(colours);
  setCursor(isLink() ? Qt::PointingHandCursor : Qt::ArrowCursor);
  setFocusPolicy(isLink() ? Qt::StrongFocus : Qt::NoFocus);
}

void LinkLabel::activate() {
  if (action_) action_();
}

void LinkLabel::mousePressEvent(QMouseEvent* event) {
  // Each press sets this anew: left down, then right down, makes it false, so the left release
  // that follows is no click.
  pressedOnIt_ = isLink() && event->button() == Qt::LeftButton;
  QLabel::mousePressEvent(event);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
  const bool click = pressedOnIt_ && event->button() == Qt::LeftButton &&
                     rect().contains(event->position().toPoint());
  pressedOnIt_ = false;
  if (click) {
    event->accept();
    activate();
    return;
  }
  QLabel::mouseReleaseEvent(event);
}

void LinkLabel::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  // Enter on the keypad carries KeypadModifier and still counts as plain; Ctrl+Enter goes on to
  // QLabel.
  const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
  if (isLink() && plain &&
      (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
    event->accept();
    activate();
    return;
  }
  QLabel::keyPressEvent(event);
}

void LinkLabel::paintEvent(QPaintEvent* event) {
  QLabel::paintEvent(event);
  if (!hasFocus()) return;
  QStylePainter painter(this);
  QStyleOptionFocusRect option;
  option.initFrom(this);
  option.rect = contentsRect();
  painter.drawPrimitive(QStyle::PE_FrameFocusRect, option);
}

void LinkLabel::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  // Answering PaletteChange or FontChange here would re-enter applyLook, whose setPalette and
  // setFont cause them.
  if (event->type() == QEvent::ApplicationPaletteChange) applyLook();
}

}  // namespace host::desktop
