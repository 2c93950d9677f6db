/*
 * Turns a terminal size and the sizes of the window's parts into 1-based boxes, makes room for
 * controls that need more rows, and breaks text into lines. layoutWindow settles the minimum size
 * first and stops there when the space falls short; otherwise it places the list column, and the
 * parts beside it take their columns from one shared left edge. The three functions keep no state
 * and do not call one another, so a result depends on the arguments alone.
 */
#include "host/terminal/window_layout.h"

#include <algorithm>
#include <sstream>
#include <utility>

#include "support/utf8.h"

namespace host::terminal {
namespace {

constexpr int kStepTitleRow = 2;
constexpr int kViewRow = 4;  // a blank row between the step's title and its view

}  // namespace

WindowLayout layoutWindow(int width, int height, const LayoutNeeds& needs) {
  WindowLayout layout;
  const int listColumns = kStepMarkerColumns + needs.stepTitleColumns;
  // Tight: the list, one blank, the view. Roomier terminals get a margin inside the list too.
  layout.minimumWidth = listColumns + 1 + needs.viewWidth;
  const int buttonRow = kViewRow + needs.viewHeight + 1;
  layout.minimumHeight = buttonRow + 2;  // a blank, then the hints on the last row
  layout.fits = width >= layout.minimumWidth && height >= layout.minimumHeight;
  if (!layout.fits) return layout;

  // The inner margin takes two columns, so it waits until four are spare; the gap beside the list
  // then still gets its blank.
  const int listMargin = width >= layout.minimumWidth + 4 ? 1 : 0;
  const int listWidth = listColumns + 2 * listMargin;
  layout.stepList = {1, 1, listWidth, height};
  layout.stepListX = 1 + listMargin;
  layout.stepListY = kStepTitleRow;

  // Half the spare width goes left of the view. Integer division can give 0, as for (80 - 15 - 64)
  // / 2, so the blank counted in minimumWidth is enforced here.
  const int gap = std::max(1, (width - listWidth - needs.viewWidth) / 2);
  const int areaX = listWidth + 1 + gap;
  layout.stepTitle = {areaX, kStepTitleRow, needs.viewWidth, 1};
  layout.view = {areaX, kViewRow, needs.viewWidth, needs.viewHeight};
  layout.buttonRow = {areaX + needs.viewWidth - needs.buttonRowWidth, buttonRow,
                      needs.buttonRowWidth, 1};
  layout.hints = {areaX, height, needs.viewWidth, 1};
  return layout;
}

FlowedView flowDown(std::vector<Box> frames, const std::vector<int>& rows, int height) {
  std::vector<std::size_t> order(frames.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Top to bottom, so a control is measured after those above it have pushed it. Pushes move
  // everything from some row down by one amount, so this order stays valid.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return frames[a].y < frames[b].y; });
  for (const auto i : order) {
    const int needed = i < rows.size() ? rows[i] : 0;
    if (needed <= frames[i].height) continue;
    const int bottom = frames[i].y + frames[i].height;
    int next = std::max(height, bottom);  // the first row taken by something below
    for (std::size_t j = 0; j < frames.size(); ++j) {
      if (j != i && frames[j].y >= bottom) next = std::min(next, frames[j].y);
    }
    // Rows missing after the free ones are used: a control at row 6 needing 4, with the next at
    // row 9, has 3 and pushes by 1. Controls beside it start above `bottom` and stay put.
    const int extra = std::max(0, needed - (next - frames[i].y));
    for (std::size_t j = 0; j < frames.size(); ++j) {
      if (j != i && frames[j].y >= bottom) frames[j].y += extra;
    }
    frames[i].height = needed;
    height = std::max(height + extra, frames[i].y + needed);
  }
  return {std::move(frames), height};
}

std::vector<std::string> wrapWords(const std::string& text, int width) {
  std::vector<std::string> lines;
  if (width <= 0) return lines;
  const auto limit = static_cast<std::size_t>(width);
  // Widths in characters, not bytes: the translations hold accented letters.
  const auto columns = [](const std::string& piece) { return support::codePointCount(piece); };
  std::istringstream words(text);
  std::string word;
  std::string line;
  while (words >> word) {
    if (!line.empty() && columns(line) + 1 + columns(word) > limit) {
      lines.push_back(line);
      line.clear();
    }
    while (columns(word) > limit) {
      if (!line.empty()) lines.push_back(line);
      const auto pieces = support::codePoints(word);
      std::size_t head = 0;
      // The cut is made in bytes but counted in characters, so a multi-byte letter is not split.
      // The loop's condition guarantees more than `limit` characters here.
      for (std::size_t i = 0; i < limit; ++i) head += pieces[i].size();
      lines.push_back(word.substr(0, head));
      word.erase(0, head);
      line.clear();
    }
    // What is left of a cut word opens the next line, and following words may join it.
    line += (line.empty() ? "" : " ") + word;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace host::terminal
