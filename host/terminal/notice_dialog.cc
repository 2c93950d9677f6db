/*
 * Builds a modal notice from an alert, runs it and hands back the index of the chosen button. The
 * constructor makes the labels and buttons and settles what Escape answers; run() then sizes the
 * dialog, focuses the first button and blocks in exec(). A button click or Escape goes through
 * answer(), which stores the index and ends that loop, so run() can return it. Indexes follow the
 * order of the alert's buttons throughout.
 */
#include "host/terminal/notice_dialog.h"

#include <algorithm>

#include "host/app/translation.h"
#include "host/terminal/text_conversion.h"
#include "host/terminal/text_label.h"

namespace host::terminal {
namespace {

constexpr int kTextWidth = 56;  // the longest line of the informative text
constexpr int kButtonGap = 2;

// Counts terminal cells, not characters: a double-width character takes two.
std::size_t columns(const finalcut::FString& text) { return finalcut::getColumnWidth(text); }

std::size_t buttonWidth(const finalcut::FString& title) { return columns(title) + 4; }

}  // namespace

NoticeDialog::NoticeDialog(const Alert& alert, finalcut::FWidget* parent,
                           std::optional<std::size_t> escapeAnswer)
    : finalcut::FDialog(parent) {
  setModal();
  setTitlebarButtonVisibility(false);
  // Wrapped once here, so that adjustSize() takes the width and the row count from the same lines.
  informativeLines_ = wrapToColumns(toShownText(alert.informativeText), kTextWidth);
  headline_ = std::make_unique<TextLabel>(this);
  headline_->setText(toShownText(alert.messageText));
  headline_->setEmphasis(true);
  informative_ = std::make_unique<TextLabel>(this);
  finalcut::FString text;
  for (const auto& line : informativeLines_) text += (text.isEmpty() ? L"" : L"\n") + line;
  informative_->setText(text);

  auto titles = alert.buttons;
  // An alert with no button gets the platform's one.
  if (titles.empty()) titles.push_back(host::translated("OK"));
  // Each callback keeps its own copy of i, the index run() returns. If two titles match "Cancel",
  // the later one becomes the Escape answer.
  for (std::size_t i = 0; i < titles.size(); ++i) {
    auto button = std::make_unique<finalcut::FButton>(toShownText(titles[i]), this);
    button->unsetShadow();
    button->addCallback("clicked", [this, i] { answer(i); });
    buttons_.push_back(std::move(button));
    // The pane's "Cancel" as given, the host's own in the user's language.
    if (titles[i] == "Cancel" || titles[i] == host::translated("Cancel")) escapeAnswer_ = i;
  }
  if (!escapeAnswer_ && titles.size() == 1) escapeAnswer_ = 0;
  // The caller's choice overrides the ones above; an index past the last button is ignored.
  if (escapeAnswer && *escapeAnswer < titles.size()) escapeAnswer_ = escapeAnswer;
}

// Defined here because the header only declares TextLabel, and unique_ptr needs the complete type
// to delete it.
NoticeDialog::~NoticeDialog() = default;

std::size_t NoticeDialog::run() {
  adjustSize();
  // There is a first button even for an alert without any, since the constructor adds "OK".
  buttons_.front()->setFocus();
  exec();
  return answer_.value_or(escapeAnswer_.value_or(0));
}

void NoticeDialog::adjustSize() {
  finalcut::FDialog::adjustSize();
  std::size_t buttonsWidth = 0;
  for (const auto& button : buttons_) {
    buttonsWidth += buttonWidth(button->getText()) + (buttonsWidth > 0 ? kButtonGap : 0);
  }
  std::size_t textWidth = columns(headline_->text());
  for (const auto& line : informativeLines_) textWidth = std::max(textWidth, columns(line));
  const auto desktopWidth = getDesktopWidth();
  // The guard keeps the unsigned subtraction from wrapping on a tiny terminal; 80 columns leave 76
  // for the content.
  const std::size_t room = desktopWidth > 5 ? desktopWidth - 4 : 1;
  const auto innerWidth = std::min(std::max(textWidth, buttonsWidth), room);
  const auto textLines = informativeLines_.size();
  // Title bar, headline, blank, text, blank, buttons, border.
  const std::size_t height = 1 + 2 + textLines + 1 + 1 + 1 + (textLines > 0 ? 1 : 0);
  const std::size_t width = innerWidth + 4;
  // Centred, counting from 1: a width of 44 on 80 columns gives x = 1 + 36 / 2 = 19. A dialog
  // larger than the terminal starts at 1.
  const int x = 1 + std::max(0, int(desktopWidth) - int(width)) / 2;
  const int y = 1 + std::max(0, int(getDesktopHeight()) - int(height)) / 2;
  setGeometry(finalcut::FPoint{x, y}, finalcut::FSize{width, height}, false);

  headline_->setGeometry(finalcut::FPoint{2, 1}, finalcut::FSize{innerWidth, 1}, false);
  int row = 2;
  if (textLines > 0) {
    informative_->setGeometry(finalcut::FPoint{2, row + 1}, finalcut::FSize{innerWidth, textLines},
                              false);
    row += 1 + int(textLines);
  }
  // The inner min keeps the difference from wrapping when the buttons need more than the room.
  // With 40 columns inside and 20 of buttons, the first starts at 2 + 10 = 12.
  int buttonX = 2 + int((innerWidth - std::min(buttonsWidth, innerWidth)) / 2);
  for (const auto& button : buttons_) {
    const auto widthOfButton = buttonWidth(button->getText());
    button->setGeometry(finalcut::FPoint{buttonX, row + 2}, finalcut::FSize{widthOfButton, 1},
                        false);
    buttonX += int(widthOfButton) + kButtonGap;
  }
}

void NoticeDialog::onKeyPress(finalcut::FKeyEvent* event) {
  const auto key = event->key();
  if (key == finalcut::FKey::Ctrl_c || key == finalcut::FKey::Ctrl_q) {
    event->accept();
    finalcut::FApplication::exit(EXIT_FAILURE);  // notices come before the summary
    return;
  }
  if (key == finalcut::FKey::Escape || key == finalcut::FKey::Escape_mintty) {
    event->accept();
    // Without an Escape answer the key is swallowed and the notice stays open.
    if (escapeAnswer_) answer(*escapeAnswer_);
    return;
  }
  // Everything else the dialog would do with a key (its menu, moving it) stays off.
}

void NoticeDialog::answer(std::size_t index) {
  answer_ = index;
  done(ResultCode::Accept);
}

std::size_t NoticePresenter::runModal(const Alert& alert) {
  NoticeDialog dialog(alert, finalcut::FWidget::getMainWidget());
  return dialog.run();
}

}  // namespace host::terminal
