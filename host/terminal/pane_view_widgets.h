// The toolkit's widgets for the controls of a pane's view, each at its described frame.
//
// Entries become line edits (masked for secure fields), labels become text labels (links while
// they carry a click recognizer), buttons become buttons. The user's edits reach the control
// as text changes, one per edit the line edit reports; text the program sets on a control is
// shown without being reported back as a change. Every text from the pane or its bundle is shown
// with its control characters as placeholders. A label whose text needs more rows than its frame
// grows downward (flowDown), and the view with it. The first label that starts empty is the status
// line: what it says after an attempt has the error mark before it and the error colour.
#pragma once

#include <functional>
#include <vector>

#include "host/contract/view.h"
#include "host/terminal/finalcut.h"
#include "host/terminal/text_label.h"
#include "host/terminal/window_layout.h"

namespace host::terminal {

class PaneViewWidgets {
 public:
  struct Hooks {
    std::function<void()> userActed;       // after each edit, click or press
    std::function<void()> programChanged;  // after the program changed what a control shows
    std::function<void(finalcut::FWidget& entry)> entryActivated;  // Enter in an entry
  };

  // The widgets become children of `parent`, which owns them; `height` is the view's own.
  PaneViewWidgets(finalcut::FWidget& parent, View& view, int height, Hooks hooks);
  // Leaves the widgets to their parent; only unhooks the controls from them.
  ~PaneViewWidgets();
  PaneViewWidgets(const PaneViewWidgets&) = delete;
  PaneViewWidgets& operator=(const PaneViewWidgets&) = delete;

  // Puts the view's top left corner at that place of the parent.
  void placeAt(const finalcut::FPoint& origin);
  // The view's height with its labels' texts as they are now.
  int height() const { return flow().height; }
  // Whether the labels' texts need another layout than the one placed last.
  bool needsPlacing() const { return flow() != placed_; }
  void setShown(bool shown);
  // Labels act as links exactly while their control has a click recognizer.
  void updateLinks();
  finalcut::FWidget* firstFocusable() const;
  // The secure entry, or nothing when the view has none.
  finalcut::FWidget* secureEntry() const { return secureEntry_; }
  // While the installer waits on the pane what the status line says is its progress; otherwise
  // a refusal or an error, shown with a mark before it and in the error colour.
  void setWaiting(bool waiting);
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
  FlowedView flow() const;
  void showStatusLine();

  finalcut::FWidget& parent_;
  int height_;
  Hooks hooks_;
  FlowedView placed_;
  std::vector<Bound> bound_;
  finalcut::FWidget* secureEntry_ = nullptr;
  TextLabel* statusLine_ = nullptr;  // the view's first label that starts empty
  Control* statusControl_ = nullptr;
  bool waiting_ = false;
};

}  // namespace host::terminal
