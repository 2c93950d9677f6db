/*
 * Shows text in a widget, cut or wrapped to its width, and runs an action when it serves as a
 * link. Having an action is what makes it a link: that decides focus, underlining and whether keys
 * and clicks count. Drawing and row counting share one line-splitting method, so a layout that
 * asks for the rows at a width gets what draw() will show there.
 */
#include "host/terminal/text_label.h"

#include "host/terminal/text_conversion.h"

namespace host::terminal {

TextLabel::TextLabel(finalcut::FWidget* parent) : finalcut::FWidget(parent) { unsetFocusable(); }

void TextLabel::setText(const finalcut::FString& text) {
  if (text == text_) return;
  text_ = text;
  redraw();
}

void TextLabel::setErrorLook(bool error) {
  if (error == error_) return;
  error_ = error;
  redraw();
}

void TextLabel::setEmphasis(bool emphasis) {
  emphasis_ = emphasis;
  redraw();
}

void TextLabel::setWrapping(bool wrapping) {
  wrapping_ = wrapping;
  redraw();
}

std::vector<finalcut::FString> TextLabel::lines(std::size_t width) const {
  if (wrapping_) return wrapToColumns(text_, width);
  return text_.split(L"\n");
}

std::size_t TextLabel::rowsAt(std::size_t width) const { return lines(width).size(); }

void TextLabel::setLinkAction(std::function<void()> action) {
  // Only a change between text and link touches the focus and the drawing; swapping one action for
  // another looks the same.
  const bool wasLink = isLink();
  linkAction_ = std::move(action);
  if (wasLink != isLink()) {
    setFocusable(isLink());
    redraw();
  }
}

void TextLabel::draw() {
  const auto& colors = getColorTheme();
  auto foreground = error_      ? finalcut::FColor::Red
                    : emphasis_ ? colors->label_emphasis_fg
                                : colors->label_fg;
  auto background = colors->dialog_bg;
  // The parent's background wins over the theme's dialog colour, so the label blends into whatever
  // holds it.
  if (const auto* parent = getParentWidget()) background = parent->getBackgroundColor();
  if (isLink() && hasFocus()) {
    foreground = colors->inputfield_active_focus_fg;
    background = colors->inputfield_active_focus_bg;
  }
  setColor(foreground, background);
  const bool bold = emphasis_ || error_;
  if (bold) setBold();
  const auto width = getWidth();
  const auto shown = lines(width);
  for (std::size_t row = 0; row < getHeight(); ++row) {
    finalcut::FString line = row < shown.size() ? shown[row] : finalcut::FString();
    std::size_t columns = finalcut::getColumnWidth(line);
    // Cut by character but measured in columns: three wide characters take 6 columns, so at width
    // 5 one goes and 4 remain. The loop also keeps `width - columns` below from wrapping around,
    // as both are unsigned.
    while (columns > width) {
      line = line.left(line.getLength() - 1);
      columns = finalcut::getColumnWidth(line);
    }
    print() << finalcut::FPoint{1, int(row) + 1};
    if (isLink()) setUnderline();
    print(line);
    if (isLink()) unsetUnderline();
    // Blanks to the full width wipe what a longer earlier text left on the row.
    print(finalcut::FString(width - columns, L' '));
  }
  if (bold) unsetBold();
}

void TextLabel::onKeyPress(finalcut::FKeyEvent* event) {
  const auto key = event->key();
  if (isLink() && (finalcut::isEnterKey(key) || key == finalcut::FKey::Space)) {
    event->accept();
    activate();
  }
}

void TextLabel::onMouseDown(finalcut::FMouseEvent* event) {
  pressed_ = isLink() && event->getButton() == finalcut::MouseButton::Left;
}

void TextLabel::onMouseUp(finalcut::FMouseEvent* event) {
  // A click needs both press and release of the left button, with the release still over the
  // label; dragging off it cancels.
  const bool click = pressed_ && event->getButton() == finalcut::MouseButton::Left &&
                     getTermGeometry().contains(event->getTermPos());
  pressed_ = false;
  if (click) activate();
}

void TextLabel::onFocusIn(finalcut::FFocusEvent* event) {
  redraw();
  finalcut::FWidget::onFocusIn(event);
}

void TextLabel::onFocusOut(finalcut::FFocusEvent* event) {
  redraw();
  finalcut::FWidget::onFocusOut(event);
}

void TextLabel::activate() {
  // The action may replace this label's action while it runs.
  const auto action = linkAction_;
  if (action) action();
}

}  // namespace host::terminal
