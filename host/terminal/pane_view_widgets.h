// The toolkit's widgets for the controls of a pane's view, each at its described frame.
//
// Entries become line edits (masked for secure fields), labels become text labels (links while
// they carry a click recognizer), buttons become buttons. The user's edits reach the control
// as text changes, one per edit the line edit reports; text the program sets on a control is
// shown without being reported back as a change.
#pragma once

#include <functional>
#include <vector>

#include "host/contract/view.h"
#include "host/terminal/finalcut.h"

namespace host::terminal {

class PaneViewWidgets {
 public:
  struct Hooks {
    std::function<void()> userActed;       // after each edit, click or press
    std::function<void()> programChanged;  // after the program changed what a control shows
    std::function<void(finalcut::FWidget& entry)> entryActivated;  // Enter in an entry
  };

  // The widgets become children of `parent`, which owns them.
  PaneViewWidgets(finalcut::FWidget& parent, View& view, Hooks hooks);
  // Leaves the widgets to their parent; only unhooks the controls from them.
  ~PaneViewWidgets();
  PaneViewWidgets(const PaneViewWidgets&) = delete;
  PaneViewWidgets& operator=(const PaneViewWidgets&) = delete;

  // Puts the view's top left corner at that place of the parent.
  void placeAt(const finalcut::FPoint& origin);
  void setShown(bool shown);
  // Labels act as links exactly while their control has a click recognizer.
  void updateLinks();
  finalcut::FWidget* firstFocusable() const;
  // The next widget of the view that can take the focus, after `widget` in the view's order.
  finalcut::FWidget* focusableAfter(const finalcut::FWidget* widget) const;

 private:
  struct Bound {
    Control* control;
    finalcut::FWidget* widget;
  };

  void bindEntry(TextField& field, bool secure);
  void bindLabel(TextField& field);
  void bindButton(Button& button);

  finalcut::FWidget& parent_;
  Hooks hooks_;
  std::vector<Bound> bound_;
};

}  // namespace host::terminal
