// A label that shows its text as it is, and can act as a link.
//
// The toolkit's own label reads '&' as the mark of a hotkey and hides it; texts from a pane or
// from the member service must show as written. As a link, the label takes the focus, is drawn
// underlined, and Enter, Space or a click with the primary mouse button activates it.
#pragma once

#include <functional>
#include <vector>

#include "host/terminal/finalcut.h"

namespace host::terminal {

class TextLabel final : public finalcut::FWidget {
 public:
  explicit TextLabel(finalcut::FWidget* parent);

  // Lines are separated by '\n'; each is cut at the label's width, unless the label wraps.
  void setText(const finalcut::FString& text);
  const finalcut::FString& text() const { return text_; }
  void setEmphasis(bool emphasis);
  // Drawn in the error colour, in bold (a refusal or an error on the status line).
  void setErrorLook(bool error);
  // A wrapping label breaks its lines between words, to fit its width.
  void setWrapping(bool wrapping);
  // The rows the text takes at that width.
  std::size_t rowsAt(std::size_t width) const;

  // Without an action the label is plain text again.
  void setLinkAction(std::function<void()> action);
  bool isLink() const { return static_cast<bool>(linkAction_); }

 private:
  void draw() override;
  void onKeyPress(finalcut::FKeyEvent* event) override;
  void onMouseDown(finalcut::FMouseEvent* event) override;
  void onMouseUp(finalcut::FMouseEvent* event) override;
  void onFocusIn(finalcut::FFocusEvent* event) override;
  void onFocusOut(finalcut::FFocusEvent* event) override;
  void activate();

  finalcut::FString text_;
  std::vector<finalcut::FString> lines(std::size_t width) const;

  bool emphasis_ = false;
  bool error_ = false;
  bool wrapping_ = false;
  bool pressed_ = false;
  std::function<void()> linkAction_;
};

}  // namespace host::terminal
