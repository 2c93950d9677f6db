// What screen readers are told of the window's own widgets, where Qt's standard interfaces say
// too much or too little:
// - the pane's labels that act as links have the role "link" and one action, "Press", which
//   runs the link as a click does (Qt sees a label, with no action);
// - the password entry is an entry with the "password" state and never gives its text, also
//   while the user shows it (Qt hides it only in password mode).
#pragma once

class QLineEdit;

namespace host::desktop {

// Makes Qt take the interfaces below; once per process, before the first widget is shown.
void installAccessibleInterfaces();
// Marks an entry as holding a secret, for its accessible interface.
void markSecret(QLineEdit& entry);

}  // namespace host::desktop
