#include "host/desktop/input_hold.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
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

void InputHold::dropWhatCameMeanwhile() {
  pressEnded_ = true;
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void InputHold::paintNow() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  window_.repaint();
  pump();
}

void InputHold::askToQuitOn(QWidget& cancel, std::function<void()> ask) {
  cancel_ = &cancel;
  ask_ = std::move(ask);
}

void InputHold::askToQuitNow() {
  if (!ask_ || asking_ || pressEnded_ || quit_) return;
  asking_ = true;
  // The question is answered with the pointer as usual, not under the wait's busy cursor.
  QApplication::setOverrideCursor(Qt::ArrowCursor);
  ask_();
  QApplication::restoreOverrideCursor();
  asking_ = false;
}

bool InputHold::asksToQuit(QObject* watched, const QEvent* event) const {
  if (!ask_) return false;
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<const QKeyEvent*>(event);
    return key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier;
  }
  if (event->type() != QEvent::MouseButtonRelease) return false;
  const auto* mouse = static_cast<const QMouseEvent*>(event);
  if (mouse->button() != Qt::LeftButton) return false;
  // Seen by the window's QWindow, which hands it to the widget under the pointer.
  if (watched == window_.windowHandle()) {
    const auto at = cancel_->mapFrom(&window_, mouse->position().toPoint());
    return cancel_->isVisible() && cancel_->rect().contains(at);
  }
  return watched == cancel_;
}

bool InputHold::forTheQuestion(QObject* watched) const {
  if (!asking_) return false;
  if (auto* widget = qobject_cast<QWidget*>(watched)) return widget->window() != &window_;
  if (auto* handle = qobject_cast<QWindow*>(watched)) return handle != window_.windowHandle();
  return false;
}

void InputHold::closeTheQuestion() const {
  if (auto* question = QApplication::activeModalWidget()) {
    QMetaObject::invokeMethod(question, &QWidget::close, Qt::QueuedConnection);
  }
}

bool InputHold::eventFilter(QObject* watched, QEvent* event) {
  // The window system's close reaches the QWindow first, and the widget only through it.
  const bool theWindow = watched == &window_ || watched == window_.windowHandle();
  if (theWindow && event->type() == QEvent::Close) {
    event->ignore();
    quit_ = true;
    if (asking_) closeTheQuestion();
    return true;
  }
  if (isCtrlQ(event)) {
    quit_ = true;
    if (asking_) closeTheQuestion();
    return true;
  }
  if (forTheQuestion(watched)) return false;
  if (!asking_ && !questionQueued_ && asksToQuit(watched, event)) {
    questionQueued_ = true;
    // Not from inside the filter: the question's own event loop runs in `ask`.
    QMetaObject::invokeMethod(
        this,
        [this] {
          askToQuitNow();
          questionQueued_ = false;
        },
        Qt::QueuedConnection);
  }
  return isUserInput(event->type());
}

}  // namespace host::desktop
