/*
 * Draws a column of step titles, one row each, over a background in the title bar's colours. The
 * setters keep the state and ask for a redraw, except the text origin, which is only stored and
 * shows at the next drawing. draw() derives each row's mark from the current index and the failed
 * flags.
 */
#include "host/terminal/step_list.h"

namespace host::terminal {

StepList::StepList(finalcut::FWidget* parent) : finalcut::FWidget(parent) { unsetFocusable(); }

void StepList::setSteps(std::vector<finalcut::FString> titles) {
  titles_ = std::move(titles);
  redraw();
}

void StepList::setCurrent(std::size_t index) {
  if (index == current_) return;
  current_ = index;
  redraw();
}

void StepList::setFailed(std::size_t index, bool failed) {
  // The flags grow on demand, apart from the titles: index 2 on an empty vector makes three, the
  // first two false.
  if (failed_.size() <= index) failed_.resize(index + 1, false);
  if (failed_[index] == failed) return;
  failed_[index] = failed;
  redraw();
}

void StepList::setTextOrigin(const finalcut::FPoint& origin) { origin_ = origin; }

void StepList::draw() {
  const auto& colors = getColorTheme();
  const auto width = getWidth();
  setColor(colors->titlebar_active_fg, colors->titlebar_active_bg);  // one piece with the title bar
  for (std::size_t row = 1; row <= getHeight(); ++row) {
    print() << finalcut::FPoint{1, int(row)} << finalcut::FString(width, L' ');
  }
  for (std::size_t i = 0; i < titles_.size(); ++i) {
    // With step 2 current and only step 1 failed, the rows show a check, a cross, the pointer,
    // then blanks.
    const bool current = i == current_;
    print() << finalcut::FPoint{origin_.getX(), origin_.getY() + int(i)};
    if (current) {
      setBold();
      print() << finalcut::UniChar::BlackRightPointingPointer << L' ';
    } else if (i < current_ && i < failed_.size() && failed_[i]) {
      print(L"\u2717 ");  // not done
    } else if (i < current_) {
      print(L"\u2713 ");  // done
    } else {
      print(L"  ");
    }
    print(titles_[i]);
    if (current) unsetBold();
  }
}

}  // namespace host::terminal
