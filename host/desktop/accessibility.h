// What screen readers are told of the window's own widgets, where Qt's standard interfaces say
// too much or too little:
// - the pane's labels that act as links have the role "link" and one action, "Press", which
//   runs the link as a click does (Qt sees a label, with no action);
// - the password entry is an entry with the "password" state and never gives its text, also
//   while the user shows it (Qt hides it only in password mode);
// - the status line gives its text as text, so that a change of it reaches screen readers as
//   the text removed and the text inserted (Qt's bridge ignores alerts, and a description's
//   change is read out only for the object with the focus);
// - what only draws (the marks of the steps) is left out;
// - the installer's window is a frame, as any application's main window (Qt gives a top-level
//   plain widget the role "filler"), and the parts it is made of (its header, its column of
//   steps) are named panels rather than unnamed frames.
#pragma once

class QLabel;
class QLineEdit;
class QString;
class QWidget;

namespace host::desktop {

// Makes Qt take the interfaces below; once per process, before the first widget is shown.
void installAccessibleInterfaces();
// Marks an entry as holding a secret, for its accessible interface.
void markSecret(QLineEdit& entry);
// Marks a label as the status line, and tells screen readers that its text went from `before`
// to what it holds now.
void markStatusLine(QLabel& label);
void announceStatusChange(QLabel& label, const QString& before);
// Leaves a widget that only draws out of what screen readers see.
void markDecoration(QWidget& widget);
// The window a screen reader meets as the application's frame; a part of it met as a panel.
void markMainWindow(QWidget& window);
void markPanel(QWidget& part);

}  // namespace host::desktop
