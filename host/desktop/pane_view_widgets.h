// Qt widgets for the controls of a pane's view, laid out on a grid drawn from their frames.
//
// Entries become line edits (in password echo mode for secure fields), labels become plain-text
// labels that wrap (links while they carry a click recognizer), buttons become push buttons (a
// button titled "i" is the information button: the style's information icon, named
// "Information"). A label left of an entry on its row is that entry's caption and gives it its
// accessible name; a label that starts empty is the status line, named "Status", with its mark
// before it (busy while the installer waits on the pane, the error mark on what the line says
// otherwise) and room kept for two lines of it, so that the view never jumps as it fills. The
// secure entry has a toggle that shows its text, off at the start, next in the Tab order after the
// entry, and on the free row under it
// a warning while Caps Lock is on and it has the focus, where the platform tells Caps Lock's
// state (its room kept, so that nothing moves as it shows).
//
// The frames' columns and rows, in character cells, become the grid's: controls that start at
// the same column line up, whatever the font, and the fields take the width the window gives.
// Each edit the user makes reaches its control as one text change; text the program sets is
// shown without being reported back.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QWidget>
#include <functional>
#include <vector>

#include "host/contract/view.h"
#include "host/desktop/link_label.h"
#include "host/desktop/status_mark.h"

namespace host::desktop {

class PaneViewWidgets {
 public:
  struct Hooks {
    std::function<void()> userActed;       // after each edit, click or press
    std::function<void()> programChanged;  // after the program changed what a control shows
  };

  // Fills `container` (which owns the widgets) with the view's controls.
  PaneViewWidgets(QWidget& container, View& view, Hooks hooks);
  // Unhooks the controls from the widgets, which stay their container's.
  ~PaneViewWidgets();
  PaneViewWidgets(const PaneViewWidgets&) = delete;
  PaneViewWidgets& operator=(const PaneViewWidgets&) = delete;

  // Labels act as links exactly while their control has a click recognizer.
  void updateLinks();
  // The widgets that take the focus, in the view's order.
  std::vector<QWidget*> focusChain() const;
  // The widget showing the control with that identifier, or nothing.
  QWidget* widgetFor(std::string_view identifier) const;
  // The secure entry, and its show-password toggle; nothing when the view has none.
  QLineEdit* secureEntry() const { return secureEntry_; }
  QAction* showPassword() const { return showPassword_; }
  const QLabel* capsLockWarning() const { return capsLockWarning_; }

  // While the installer waits on the pane what the status line says is its progress; otherwise
  // a refusal or an error.
  void setWaiting(bool waiting);
  const StatusMark* statusMark() const { return statusMark_; }

 private:
  struct Bound {
    Control* control;
    QWidget* widget;
    QWidget* placed;  // what sits on the grid: the widget, or a row holding it
  };

  void bindEntry(TextField& field, bool secure);
  void bindLabel(TextField& field);
  void bindButton(Button& button);
  void nameEntriesByTheirCaptions();
  void layOut(QWidget& container, int viewWidth);
  void addShowPasswordToggle(QLineEdit& entry);
  void addCapsLockWarning(QLineEdit& entry);
  void showStatusState();

  Hooks hooks_;
  std::vector<Bound> bound_;
  QLineEdit* secureEntry_ = nullptr;
  QAction* showPassword_ = nullptr;
  QWidget* showPasswordButton_ = nullptr;  // the toggle's, reached by Tab after the entry
  QLabel* capsLockWarning_ = nullptr;
  QObject* capsLockWatch_ = nullptr;  // the entry's, shows the warning
  LinkLabel* statusLine_ = nullptr;
  StatusMark* statusMark_ = nullptr;
  bool waiting_ = false;
};

}  // namespace host::desktop
