#include "host/desktop/input_hold.h"

#include <QApplication>
#include <QKeyEvent>
#include <QShortcutEvent>
#include <QWindow>

namespace host::desktop {
namespace {

bool isUserInput(QEvent::Type type) {
  switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::NativeGesture:
      return true;
    default:
      return false;
  }
}

// Ctrl+Q as a key, or as the shortcut the window has for it.
bool isCtrlQ(const QEvent* event) {
  const QKeySequence ctrlQ(Qt::CTRL | Qt::Key_Q);
  if (event->type() == QEvent::Shortcut) {
    return static_cast<const QShortcutEvent*>(event)->key() == ctrlQ;
  }
  if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride) return false;
  const auto* key = static_cast<const QKeyEvent*>(event);
  return key->key() == Qt::Key_Q && (key->modifiers() & Qt::ControlModifier);
}

}  // namespace

InputHold::InputHold(QWidget& window) : window_(window) {
  qApp->installEventFilter(this);
  // The window system's events for the window come through its QWindow first: held there too,
  // should the application's filters be passed over (seen under AddressSanitizer).
  if (auto* handle = window_.windowHandle()) handle->installEventFilter(this);
  QApplication::setOverrideCursor(Qt::BusyCursor);
}

InputHold::~InputHold() {
  if (auto* handle = window_.windowHandle()) handle->removeEventFilter(this);
  QApplication::restoreOverrideCursor();
  qApp->removeEventFilter(this);
}

bool InputHold::pump() {
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  return !quit_;
}

void InputHold::dropWhatCameMeanwhile() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void InputHold::paintNow() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  window_.repaint();
  pump();
}

bool InputHold::eventFilter(QObject* watched, QEvent* event) {
  // The window system's close reaches the QWindow first, and the widget only through it.
  const bool theWindow = watched == &window_ || watched == window_.windowHandle();
  if (theWindow && event->type() == QEvent::Close) {
    event->ignore();
    quit_ = true;
    return true;
  }
  if (isCtrlQ(event)) quit_ = true;
  return isUserInput(event->type());
}

}  // namespace host::desktop
