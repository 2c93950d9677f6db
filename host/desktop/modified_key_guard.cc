#include "host/desktop/modified_key_guard.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <algorithm>

namespace host::desktop {

ModifiedKeyGuard::ModifiedKeyGuard(QLineEdit& entry) : QObject(&entry) {
  entry.installEventFilter(this);
}

bool ModifiedKeyGuard::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  const auto* key = static_cast<const QKeyEvent*>(event);
  constexpr auto kCommandModifiers = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
  if ((key->modifiers() & kCommandModifiers) == 0) return false;
  const auto text = key->text();
  const bool types =
      !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isPrint(); });
  if (!types) return false;
  // The same key with no text: the entry still does its command for it, if it has one, but has
  // nothing to type.
  QKeyEvent command(QEvent::KeyPress, key->key(), key->modifiers(), key->nativeScanCode(),
                    key->nativeVirtualKey(), key->nativeModifiers(), QString(), key->isAutoRepeat(),
                    key->count());
  QCoreApplication::sendEvent(watched, &command);
  event->setAccepted(command.isAccepted());
  return true;
}

}  // namespace host::desktop
