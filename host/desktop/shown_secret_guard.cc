/*
 * Limits how selected text can leave a password entry while its echo mode is Normal. An event
 * filter on the entry handles the keys, and a clipboard signal handles the primary selection. The
 * guard is the entry's child and is deleted with it.
 */
#include "host/desktop/shown_secret_guard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>

namespace host::desktop {

ShownSecretGuard::ShownSecretGuard(QLineEdit& entry) : QObject(&entry), entry_(entry) {
  entry.setDragEnabled(false);
  entry.installEventFilter(this);
  auto* clipboard = QGuiApplication::clipboard();
  connect(clipboard, &QClipboard::selectionChanged, this, [this, clipboard] {
    // Clears the selection only if this application owns it and it equals the entry's selected
    // text; other widgets' selections stay.
    if (entry_.echoMode() == QLineEdit::Normal && clipboard->ownsSelection() &&
        !entry_.text().isEmpty() &&
        clipboard->text(QClipboard::Selection) == entry_.selectedText()) {
      clipboard->clear(QClipboard::Selection);
    }
  });
}

bool ShownSecretGuard::eventFilter(QObject* watched, QEvent* event) {
  if (watched != &entry_ ||
      (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)) {
    return false;
  }
  const auto* key = static_cast<QKeyEvent*>(event);
  if (!key->matches(QKeySequence::Copy) && !key->matches(QKeySequence::Cut)) return false;
  if (entry_.echoMode() != QLineEdit::Normal) return false;  // Qt's own password mode
  // Accepting ShortcutOverride keeps the key from triggering a shortcut elsewhere; returning true
  // keeps it from the entry.
  event->accept();
  return true;
}

}  // namespace host::desktop
