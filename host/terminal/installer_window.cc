#include "host/terminal/installer_window.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "host/app/summary_text.h"
#include "host/terminal/notice_dialog.h"
#include "host/terminal/quit_signals.h"
#include "host/terminal/text_conversion.h"

namespace host::terminal {
namespace {

constexpr int kButtonGap = 2;

std::size_t columns(const finalcut::FString& text) { return finalcut::getColumnWidth(text); }

int buttonWidth(const finalcut::FButton& button) {
  return int(columns(button.getText())) + 3;  // the hotkey mark takes no column
}

finalcut::FString joinLines(const std::vector<std::string>& lines) {
  std::string joined;
  for (const auto& line : lines) joined += (joined.empty() ? "" : "\n") + line;
  return toFString(joined);
}

// The summary's paragraphs wrapped to `width`, an empty line between each two.
std::vector<std::string> summaryLines(const std::vector<std::string>& paragraphs, int width) {
  std::vector<std::string> lines;
  for (const auto& paragraph : paragraphs) {
    if (!lines.empty()) lines.emplace_back();
    for (auto& line : wrapWords(paragraph, width)) lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace

InstallerWindow::InstallerWindow(finalcut::FWidget* parent, Installer& installer)
    : finalcut::FDialog(parent), installer_(installer), shownStep_(installer.step()) {
  setText(toFString(Installer::installerTitle()));
  setBorder(false);
  setTitlebarButtonVisibility(false);

  // Not numbered, as the graphical window's are: the window fits 80 columns.
  const std::vector<finalcut::FString> titles = {toFString(Installer::introductionTitle()),
                                                 toShownText(installer.paneTitle()),
                                                 toFString(Installer::summaryTitle())};
  for (const auto& title : titles) {
    needs_.stepTitleColumns = std::max(needs_.stepTitleColumns, int(columns(title)));
  }
  stepList_.setSteps(titles);
  stepTitle_.setEmphasis(true);
  hints_.setText(toFString(host::translated("Tab, Shift-Tab: move   Enter: press   Esc: quit")));
  for (auto* button : {&backButton_, &continueButton_, &closeButton_}) button->unsetShadow();
  backButton_.addCallback("clicked", [this] { press(false); });
  continueButton_.addCallback("clicked", [this] { press(true); });
  closeButton_.addCallback("clicked", [this] { quit(); });

  const auto& viewSize = installer.paneViewSize();
  needs_.viewWidth = viewSize.width;
  needs_.viewHeight = viewSize.height;
  // Close stands in Continue's place on the summary; in some languages it is the wider one.
  needs_.buttonRowWidth = buttonWidth(backButton_) + kButtonGap +
                          std::max(buttonWidth(continueButton_), buttonWidth(closeButton_));

  PaneViewWidgets::Hooks hooks;
  hooks.userActed = [this] { refresh(); };
  hooks.programChanged = [this] {
    if (paneWidgets_->needsPlacing()) {  // a label's text grew or shrank
      clearArea();                       // what moves leaves nothing behind
      arrange();
    }
    flushToTerminal();
  };
  hooks.entryActivated = [this](finalcut::FWidget& entry) { onEntryActivated(entry); };
  paneWidgets_ = std::make_unique<PaneViewWidgets>(*this, installer.paneView(), viewSize.height,
                                                   std::move(hooks));
  // A press shows the Installer's state once it returns; the write ends while the window waits.
  installer_.setCredentialWriteObserver([this] {
    if (!pressing_) refresh();
  });
}

InstallerWindow::~InstallerWindow() { installer_.setCredentialWriteObserver({}); }

void InstallerWindow::show() {
  adjustSize();
  finalcut::FDialog::show();
  refresh();
  if (layout_.fits) focusStep();
}

void InstallerWindow::flushToTerminal() {
  // Once the user has quit, nothing more is drawn: what the pane makes of the abandoned exchange
  // (a transport error on its status line) is no verdict.
  if (!quitWhileBlocked_) forceTerminalUpdate();
}

bool InstallerWindow::whileBlocked() {
  if (quitWhileBlocked_) return false;
  auto typed = keysTypedMeanwhile();
  if (typed == TypedMeanwhile::askToQuit) {
    // The question takes the keyboard while it is open; the exchange waits for its answer.
    const bool quits =
        NoticeDialog(installer_.quitQuestion(), this, Installer::kStayAnswer).run() ==
        Installer::kQuitAnswer;
    // Ctrl-C or Ctrl-Q in the question end the program's event loop: they quit too.
    typed =
        quits || finalcut::FApplication::isQuit() ? TypedMeanwhile::quit : TypedMeanwhile::nothing;
    flushToTerminal();
  }
  if (typed == TypedMeanwhile::quit) {
    quitWhileBlocked_ = true;
    setTerminalUpdates(TerminalUpdate::Stop);
    return false;
  }
  followTerminalSize();
  return true;
}

InstallerWindow::TypedMeanwhile InstallerWindow::keysTypedMeanwhile() {
  // Raw bytes: in the terminal's raw mode Ctrl-C and Ctrl-Q come as 0x03 and 0x11, bytes that no
  // escape sequence or UTF-8 character holds, and Esc alone as one read of 0x1B (the keys that
  // start with it come whole, as one read of several bytes). The rest is read only to be dropped.
  constexpr char kCtrlC = 0x03;
  constexpr char kCtrlQ = 0x11;
  constexpr char kEscape = 0x1B;
  auto typed = TypedMeanwhile::nothing;
  pollfd input{STDIN_FILENO, POLLIN, 0};
  std::array<char, 256> bytes{};
  while (poll(&input, 1, 0) > 0 && (input.revents & POLLIN) != 0) {
    const ssize_t n = read(STDIN_FILENO, bytes.data(), bytes.size());
    if (n <= 0) break;
    const auto end = bytes.begin() + n;
    if (std::find(bytes.begin(), end, kCtrlC) != end ||
        std::find(bytes.begin(), end, kCtrlQ) != end) {
      typed = TypedMeanwhile::quit;
    } else if (n == 1 && bytes[0] == kEscape && typed == TypedMeanwhile::nothing) {
      typed = TypedMeanwhile::askToQuit;
    }
  }
  return typed;
}

void InstallerWindow::followTerminalSize() {
  // As the event loop does it on SIGWINCH, which the toolkit's handler has noted.
  const auto output = finalcut::FVTerm::getFOutput();
  if (!output->hasTerminalResized()) return;
  output->detectTerminalSize();
  auto& mouse = finalcut::FMouseControl::getInstance();
  mouse.setMaxWidth(static_cast<uInt16>(getDesktopWidth()));
  mouse.setMaxHeight(static_cast<uInt16>(getDesktopHeight()));
  finalcut::FResizeEvent resized(finalcut::Event::Resize);
  finalcut::FApplication::sendEvent(finalcut::FApplication::getApplicationObject(), &resized);
  if (resized.isAccepted()) output->commitTerminalResize();
  flushToTerminal();
}

void InstallerWindow::adjustSize() {
  finalcut::FDialog::adjustSize();
  setGeometry(finalcut::FPoint{1, 1}, finalcut::FSize{getDesktopWidth(), getDesktopHeight()},
              false);
  arrange();
}

std::size_t InstallerWindow::longestStepText(int width) const {
  std::size_t lines = wrapWords(Installer::introductionText(), width).size();
  // Room for the longest summary, whichever the write's outcome.
  std::string address = "255.255.255.255";  // the longest before the pane names its server
  if (const auto& write = installer_.credentialWrite();
      write && write->serverAddress.size() > address.size()) {
    address = write->serverAddress;
  }
  for (const auto& summary :
       everySummary(address, installer_.queueStates(), installer_.userLogPath())) {
    lines = std::max(lines, summaryLines(summary, width).size());
  }
  return lines;
}

void InstallerWindow::arrange() {
  if (!paneWidgets_) return;  // the toolkit adjusts sizes while the window is being built
  const int width = int(getClientWidth());
  const int height = int(getClientHeight());
  // The view's rows hold the pane, the introduction and the longest summary alike.
  const std::size_t textHeight = longestStepText(needs_.viewWidth);
  needs_.viewHeight = std::max(paneWidgets_->height(), int(textHeight));
  layout_ = layoutWindow(width, height, needs_);
  arranged_ = true;
  arrangedWithQueues_ = installer_.queueStates().has_value();
  if (!layout_.fits) {
    // In the terminal's terms: the window's title bar comes on top of its client area.
    const int terminalWidth = int(getDesktopWidth());
    const int terminalHeight = int(getDesktopHeight());
    const auto message = filledIn(
        host::translated("The installer needs a terminal of at least {1} x {2} characters; this "
                         "one is {3} x {4}. Enlarge it, or press Ctrl-Q to quit."),
        {std::to_string(layout_.minimumWidth + terminalWidth - width),
         std::to_string(layout_.minimumHeight + terminalHeight - height),
         std::to_string(terminalWidth), std::to_string(terminalHeight)});
    const int messageWidth = std::max(1, std::min(width - 2, 60));
    const auto lines = wrapWords(message, messageWidth);
    tooSmall_.setText(joinLines(lines));
    const int x = 1 + std::max(0, (width - messageWidth) / 2);
    const int y = 1 + std::max(0, (height - int(lines.size())) / 2);
    tooSmall_.setGeometry(finalcut::FPoint{x, y},
                          finalcut::FSize{std::size_t(messageWidth), lines.size()}, false);
    refresh();
    return;
  }
  const auto& l = layout_;
  stepList_.setGeometry(
      finalcut::FPoint{l.stepList.x, l.stepList.y},
      finalcut::FSize{std::size_t(l.stepList.width), std::size_t(l.stepList.height)}, false);
  stepList_.setTextOrigin(finalcut::FPoint{l.stepListX, l.stepListY});
  stepTitle_.setGeometry(finalcut::FPoint{l.stepTitle.x, l.stepTitle.y},
                         finalcut::FSize{std::size_t(l.stepTitle.width), 1}, false);
  stepText_.setGeometry(finalcut::FPoint{l.view.x, l.view.y},
                        finalcut::FSize{std::size_t(l.view.width), textHeight}, false);
  paneWidgets_->placeAt(finalcut::FPoint{l.view.x, l.view.y});
  const int backX = l.buttonRow.x;
  backButton_.setGeometry(finalcut::FPoint{backX, l.buttonRow.y},
                          finalcut::FSize{std::size_t(buttonWidth(backButton_)), 1}, false);
  // Continue and Close, each right-aligned at the row's end, clear of Go Back.
  const int rowEnd = backX + buttonWidth(backButton_) + kButtonGap +
                     std::max(buttonWidth(continueButton_), buttonWidth(closeButton_));
  continueButton_.setGeometry(
      finalcut::FPoint{rowEnd - buttonWidth(continueButton_), l.buttonRow.y},
      finalcut::FSize{std::size_t(buttonWidth(continueButton_)), 1}, false);
  closeButton_.setGeometry(finalcut::FPoint{rowEnd - buttonWidth(closeButton_), l.buttonRow.y},
                           finalcut::FSize{std::size_t(buttonWidth(closeButton_)), 1}, false);
  hints_.setGeometry(finalcut::FPoint{l.hints.x, l.hints.y},
                     finalcut::FSize{std::size_t(l.hints.width), 1}, false);
  refresh();
}

void InstallerWindow::refresh() {
  if (!arranged_ || quitWhileBlocked_) return;
  // The summary has learnt its queues: room for them first.
  if (installer_.queueStates().has_value() != arrangedWithQueues_) {
    arrange();
    return;
  }
  // The terminal sees the new state whole, not the steps on the way (showing a widget would put
  // the screen out at once, with the buttons not yet updated).
  setTerminalUpdates(TerminalUpdate::Stop);
  const auto step = installer_.step();
  const bool fits = layout_.fits;
  const bool onPane = fits && step == InstallerStep::pane;
  const bool onSummary = step == InstallerStep::summary;
  const bool stepChanged = step != shownStep_;
  shownStep_ = step;

  stepList_.setCurrent(stepIndex(step));
  // The pane's step is not done while the summary says its login was not stored.
  const bool notStored = summaryTellsAFailure(installer_.credentialWrite());
  stepList_.setFailed(stepIndex(InstallerStep::pane), onSummary && notStored);
  stepText_.setErrorLook(onSummary && notStored);
  stepTitle_.setText(toShownText(installer_.stepTitle()));
  if (step == InstallerStep::introduction) {
    stepText_.setText(joinLines(wrapWords(Installer::introductionText(), layout_.view.width)));
  } else if (step == InstallerStep::summary) {
    stepText_.setText(joinLines(summaryLines(installer_.summaryParagraphs(), layout_.view.width)));
  }
  paneWidgets_->updateLinks();
  // A button not shown takes no hotkey either (a plain letter presses a button when the focus
  // is on none of the entries).
  const bool backEnabled = fits && installer_.backEnabled();
  const bool continueEnabled = fits && installer_.continueEnabled();
  const bool closeEnabled = fits && onSummary;

  // What is to be seen is shown, then the focus moves, and only then the rest is hidden or
  // disabled: the toolkit would hand the focus of a widget being hidden on by itself, and a
  // disabled widget no longer gives its focus up.
  std::vector<std::pair<finalcut::FWidget*, bool>> visibility = {
      {&tooSmall_, !fits},
      {&stepList_, fits},
      {&stepTitle_, fits},
      {&backButton_, fits},
      {&continueButton_, fits && !onSummary},
      {&closeButton_, fits && onSummary},
      {&hints_, fits},
      {&stepText_, fits && !onPane}};
  for (const auto& [widget, shown] : visibility) {
    if (shown && widget->isHidden()) widget->show();
  }
  if (onPane) paneWidgets_->setShown(true);

  if (backEnabled) backButton_.setEnable(true);
  if (continueEnabled) continueButton_.setEnable(true);
  if (closeEnabled) closeButton_.setEnable(true);

  auto* focused = getFocusWidget();
  const bool focusGoesOff = (focused == &backButton_ && !backEnabled) ||
                            (focused == &continueButton_ && !continueEnabled) ||
                            (focused == &closeButton_ && !closeEnabled);
  if (!fits) {
    moveFocusTo(this);
  } else if (stepChanged || focusGoesOff || focused == nullptr || focused == this ||
             !focused->isShown()) {
    focusStep();
  }

  if (!backEnabled) backButton_.setEnable(false);
  if (!continueEnabled) continueButton_.setEnable(false);
  if (!closeEnabled) closeButton_.setEnable(false);
  for (const auto& [widget, shown] : visibility) {
    if (!shown && !widget->isHidden()) widget->hide();
  }
  if (!onPane) paneWidgets_->setShown(false);
  redraw();
  setTerminalUpdates(TerminalUpdate::Start);
}

void InstallerWindow::focusStep() {
  finalcut::FWidget* target = nullptr;
  if (installer_.step() == InstallerStep::pane) target = paneWidgets_->firstFocusable();
  if (installer_.step() == InstallerStep::summary) target = &closeButton_;
  if (target == nullptr && installer_.continueEnabled()) target = &continueButton_;
  if (target == nullptr) target = &backButton_;
  moveFocusTo(target);
}

void InstallerWindow::moveFocusTo(finalcut::FWidget* target) {
  auto* focused = getFocusWidget();
  if (focused == target) return;
  if (focused != nullptr && focused != this) {
    focused->unsetFocus();
    focused->redraw();
  }
  if (target == this) {
    setFocusWidget(this);  // keys then come to the window itself
    return;
  }
  target->setFocus();
  target->redraw();
}

void InstallerWindow::onEntryActivated(finalcut::FWidget& entry) {
  // Enter goes on: Continue once it is live, until then the next field.
  if (installer_.continueEnabled()) {
    press(true);
  } else if (auto* next = paneWidgets_->focusableAfter(&entry)) {
    moveFocusTo(next);
  }
}

void InstallerWindow::press(bool forward) {
  if (QuitSignals::pending() != 0) return;  // the event loop is about to close the window
  // Leaving the pane runs its exit check, whose exchange holds the main thread.
  const bool leavesPane = installer_.step() == InstallerStep::pane;
  {
    QuitSignals::BlockingStretch blocking;
    pressing_ = true;
    if (leavesPane) paneWidgets_->setWaiting(true);
    if (forward) {
      installer_.pressContinue();
    } else {
      installer_.pressBack();
    }
    paneWidgets_->setWaiting(false);
    pressing_ = false;
  }
  if (quitWhileBlocked_) {
    quit();
    return;
  }
  if (leavesPane) discardInputTypedMeanwhile();
  refresh();
  // After a refusal the password takes what is typed next, whichever key pressed the button: a
  // button's letter leaves the focus on the button, which types nothing.
  if (leavesPane && installer_.step() == InstallerStep::pane && layout_.fits) {
    if (auto* password = paneWidgets_->secureEntry()) moveFocusTo(password);
  }
}

void InstallerWindow::discardInputTypedMeanwhile() {
  // Keys typed while the exchange held the main thread wait in the terminal's input queue;
  // played now they would act on a screen the user has not seen (as hotkeys of the buttons).
  tcflush(STDIN_FILENO, TCIFLUSH);
  auto& keyboard = finalcut::FKeyboard::getInstance();
  keyboard.clearKeyBuffer();
  // Keys the toolkit read before the press are queued behind it; they come to this window,
  // which drops them, until the queue is empty.
  if (keyboard.hasDataInQueue()) {
    discardingQueuedKeys_ = true;
    finalcut::FApplication::setKeyboardWidget(this);
  }
}

void InstallerWindow::onKeyDown(finalcut::FKeyEvent* event) {
  // Taken here, the key goes no further up, where the keyboard would be handed to the focus.
  if (discardingQueuedKeys_) event->accept();
}

void InstallerWindow::onKeyPress(finalcut::FKeyEvent* event) {
  const auto key = event->key();
  if (discardingQueuedKeys_) {
    event->accept();
    if (!finalcut::FKeyboard::getInstance().hasDataInQueue()) discardingQueuedKeys_ = false;
    return;
  }
  if (key == finalcut::FKey::Ctrl_q || key == finalcut::FKey::Ctrl_c) {
    event->accept();
    quit();
  } else if (key == finalcut::FKey::Escape || key == finalcut::FKey::Escape_mintty) {
    event->accept();
    // On the summary nothing is left undone: no question then.
    if (installer_.step() == InstallerStep::summary) {
      quit();
    } else {
      askToQuit();
    }
  }
  // The dialog's own keys (its menu, moving and sizing it) are not offered.
}

void InstallerWindow::onClose(finalcut::FCloseEvent* event) {
  event->accept();
  quit();
}

void InstallerWindow::quit() {
  const bool closedFromSummary = !quitWhileBlocked_ && installer_.step() == InstallerStep::summary;
  finalcut::FApplication::exit(closedFromSummary ? EXIT_SUCCESS : EXIT_FAILURE);
}

void InstallerWindow::askToQuit() {
  if (NoticeDialog(installer_.quitQuestion(), this, Installer::kStayAnswer).run() ==
      Installer::kQuitAnswer) {
    quit();
  }
}

}  // namespace host::terminal
