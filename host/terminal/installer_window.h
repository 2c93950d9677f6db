// The installer's window in the terminal: the steps, the current step's content, Continue and
// Go Back.
//
// Everything the user does goes to the Installer, and after each event the window shows the
// Installer's state again: the current step, its title, the pane's view on the pane step, and
// the buttons enabled as the Installer says (the pane may change Continue on any edit).
#pragma once

#include <memory>

#include "host/app/button_key_title.h"
#include "host/app/installer.h"
#include "host/app/translation.h"
#include "host/terminal/finalcut.h"
#include "host/terminal/pane_view_widgets.h"
#include "host/terminal/step_list.h"
#include "host/terminal/text_conversion.h"
#include "host/terminal/text_label.h"
#include "host/terminal/window_layout.h"

namespace host::terminal {

class InstallerWindow final : public finalcut::FDialog {
 public:
  InstallerWindow(finalcut::FWidget* parent, Installer& installer);
  ~InstallerWindow() override;

  void show() override;

  // Puts what was just drawn on the terminal now, not at the next turn of the event loop: the
  // program may hold the main thread right after (the exit check's exchange).
  void flushToTerminal();

  // The window's part while the pane's exchange holds the main thread (Installer's hook): it
  // follows the terminal's size, Ctrl-C or Ctrl-Q end the installer at once (false then, and
  // from then on), and Esc asks whether to quit, as on every step (quitting is false too); every
  // other key typed meanwhile is dropped.
  bool whileBlocked();

 private:
  void adjustSize() override;
  void onKeyDown(finalcut::FKeyEvent* event) override;
  void onKeyPress(finalcut::FKeyEvent* event) override;
  void onClose(finalcut::FCloseEvent* event) override;
  // The window fills the terminal: no moving, resizing or zooming with the mouse.
  void onMouseDown(finalcut::FMouseEvent*) override {}
  void onMouseUp(finalcut::FMouseEvent*) override {}
  void onMouseMove(finalcut::FMouseEvent*) override {}
  void onMouseDoubleClick(finalcut::FMouseEvent*) override {}

  void onEntryActivated(finalcut::FWidget& entry);
  void press(bool forward);
  void discardInputTypedMeanwhile();
  void askToQuit();
  // Ends the event loop: 0 once the installer has come to its summary, 1 before.
  void quit();
  // What whileBlocked does with the terminal, where the event loop would do it: the keys typed
  // since it last looked, read to be dropped, and what they asked for.
  enum class TypedMeanwhile { nothing, quit, askToQuit };
  TypedMeanwhile keysTypedMeanwhile();
  void followTerminalSize();
  // Shows the Installer's state; moves the focus into the step when the step changed.
  void refresh();
  void arrange();
  // The rows of the introduction or of the longest summary at this width.
  std::size_t longestStepText(int width) const;
  void focusStep();
  void moveFocusTo(finalcut::FWidget* target);

  Installer& installer_;
  LayoutNeeds needs_;
  WindowLayout layout_;
  bool arranged_ = false;
  // Whether the layout has room for the queues the summary lists.
  bool arrangedWithQueues_ = false;
  InstallerStep shownStep_;
  bool discardingQueuedKeys_ = false;
  bool quitWhileBlocked_ = false;
  bool pressing_ = false;

  StepList stepList_{this};
  TextLabel stepTitle_{this};
  TextLabel stepText_{this};
  // Each with the key table's letter, whatever the language.
  finalcut::FButton backButton_{
      toFString(buttonTitleWithKey(host::translated("&Go Back"), KeyEffect::backButton)), this};
  finalcut::FButton continueButton_{
      toFString(buttonTitleWithKey(host::translated("&Continue"), KeyEffect::continueButton)),
      this};
  // On the summary, in place of Continue.
  finalcut::FButton closeButton_{
      toFString(buttonTitleWithKey(host::translated("C&lose"), KeyEffect::closeButton)), this};
  TextLabel hints_{this};
  TextLabel tooSmall_{this};
  std::unique_ptr<PaneViewWidgets> paneWidgets_;
};

}  // namespace host::terminal
