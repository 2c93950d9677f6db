// Where the installer window puts its parts, computed from the space it has.
//
// The window fills the terminal: a column listing the steps on the left, and beside it the step
// area with the step's title, the pane's view at its described size, the buttons under the view
// and a line of key hints at the bottom. The pane's view is never squeezed: when the space is
// smaller than the layout needs, the window shows a message instead.
#pragma once

#include <string>
#include <vector>

namespace host::terminal {

// A rectangle in character cells, 1-based from the top left of the window's client area.
struct Box {
  int x = 1;
  int y = 1;
  int width = 0;
  int height = 0;

  bool operator==(const Box&) const = default;
};

struct LayoutNeeds {
  int stepTitleColumns = 0;  // the widest step title
  int viewWidth = 0;
  int viewHeight = 0;
  int buttonRowWidth = 0;  // the buttons side by side, with their gaps
};

struct WindowLayout {
  bool fits = false;
  int minimumWidth = 0;
  int minimumHeight = 0;
  Box stepList;       // the whole column, background included
  int stepListX = 1;  // where the marker of each step title goes
  int stepListY = 1;  // the row of the first step
  Box stepTitle;
  Box view;
  Box buttonRow;
  Box hints;
};

// Columns in front of each step title: the marker of the current step and a blank.
inline constexpr int kStepMarkerColumns = 2;

WindowLayout layoutWindow(int width, int height, const LayoutNeeds& needs);

// A view's controls with texts that need more rows than their frames give (a long status line):
// each such control grows downward, first into the free rows under it, then pushing everything
// below it further down, so that nothing overlaps and nothing is cut.
struct FlowedView {
  std::vector<Box> frames;
  int height = 0;

  bool operator==(const FlowedView&) const = default;
};

// `rows[i]` is what control i needs, at least its frame's height; `height` the view's own.
FlowedView flowDown(std::vector<Box> frames, const std::vector<int>& rows, int height);

// The words of `text` on lines of at most `width` columns (a word longer than that is cut).
// Counts one column per character, which holds for the installer's own texts.
std::vector<std::string> wrapWords(const std::string& text, int width);

}  // namespace host::terminal
