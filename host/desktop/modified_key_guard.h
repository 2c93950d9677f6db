// Keeps keys held with Alt, Ctrl or Meta from typing into an entry.
//
// Qt's line edit types the text of any key it does not know as a command, Alt+L's "l" and
// Meta+X's "x" among them: a key of the table that does nothing on the current step (Alt+L
// before the summary), or one of no table at all, would change the password unseen. Such a key
// reaches the entry without its text instead: the entry's own commands (Ctrl+A, Ctrl+Z, Alt+Left,
// ...) still work, and the buttons' keys are Qt's shortcuts before the entry sees them. AltGr,
// which French and German keyboards need for "@" or "€", is a level of the layout on X11 and
// Wayland, not the Alt modifier: what it types passes.
#pragma once

#include <QLineEdit>
#include <QObject>

namespace host::desktop {

class ModifiedKeyGuard final : public QObject {
 public:
  explicit ModifiedKeyGuard(QLineEdit& entry);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace host::desktop
