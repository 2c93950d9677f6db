#include "host/terminal/terminal_application.h"

#include <optional>

#include "host/terminal/quit_signals.h"

namespace host::terminal {
namespace {

std::optional<finalcut::FMouse::MouseType> mouseTypeOf(finalcut::FKey key) {
  switch (key) {
    case finalcut::FKey::X11mouse:
      return finalcut::FMouse::MouseType::X11;
    case finalcut::FKey::Extended_mouse:
      return finalcut::FMouse::MouseType::Sgr;
    case finalcut::FKey::Urxvt_mouse:
      return finalcut::FMouse::MouseType::Urxvt;
    default:
      return std::nullopt;
  }
}

// Called by the keyboard as soon as it has read a mouse report, while the keys read before it
// still wait in its queue: they are handled first, then the mouse event, at once.
void handleMouseReportInTurn() {
  auto& keyboard = finalcut::FKeyboard::getInstance();
  auto& mouse = finalcut::FMouseControl::getInstance();
  const auto type = mouseTypeOf(keyboard.getKey());
  if (!type) return;
  // Taken out of the keyboard's buffer before the keys run: a key may open a notice, whose own
  // event loop reads on from that buffer.
  mouse.setRawData(*type, keyboard.getKeyBuffer());
  keyboard.processQueuedInput();
  if (finalcut::FApplication::isQuit()) return;
  if (mouse.hasData()) {  // not yet handled by a notice the keys opened
    mouse.processEvent(keyboard.getKeyPressedTime());
    keyboard.hasUnprocessedInput() = mouse.hasUnprocessedInput();
    mouse.clearEvent();
  }
  mouse.processQueuedInput();
}

}  // namespace

TerminalApplication::TerminalApplication(const int& argc, char* argv[], Installer& installer)
    : finalcut::FApplication(argc, argv), installer_(installer) {
  finalcut::FKeyboard::getInstance().setMouseTrackingCommand(
      finalcut::FKeyboardCommand([] { handleMouseReportInTurn(); }));
  installer_.setPreparesWhenIdle(true);
}

void TerminalApplication::onKeyDown(finalcut::FKeyEvent*) {
  // The key press that follows goes to the keyboard widget, which the toolkit set once for the
  // whole burst: point it at the widget that has the focus now.
  auto* focused = getFocusWidget();
  if (focused != nullptr && getMoveSizeWidget() == nullptr) setKeyboardWidget(focused);
}

void TerminalApplication::processExternalUserEvent() {
  if (QuitSignals::pending() != 0) finalcut::FApplication::exit(128 + QuitSignals::pending());
  installer_.hostIsIdle();
  if (idleWork_ && !finalcut::FApplication::isQuit()) idleWork_();
}

}  // namespace host::terminal
