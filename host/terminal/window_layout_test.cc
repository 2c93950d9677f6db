/*
 * Checks the layout arithmetic, the word wrapping and the downward flow of controls against sizes
 * worked out by hand. The layout tests share kNeeds, whose minimum is 2 + 13 + 1 + 64 = 80 columns
 * and 4 + 12 + 1 + 2 = 19 rows. The flow tests start from kPaneFrames and change the needs of the
 * status line, the control at index 4.
 */
#include "host/terminal/window_layout.h"

#include <gtest/gtest.h>

namespace host::terminal {
namespace {

// The BRELM pane's view and the window's two buttons.
const LayoutNeeds kNeeds{/*stepTitleColumns=*/13, /*viewWidth=*/64, /*viewHeight=*/12,
                         /*buttonRowWidth=*/24};

TEST(WindowLayout, AClassicTerminalHoldsTheWindow) {
  // 80 x 24, less the title bar.
  const auto layout = layoutWindow(80, 23, kNeeds);
  // Stops here on failure, since a layout that does not fit leaves its boxes at their defaults.
  ASSERT_TRUE(layout.fits);
  EXPECT_EQ(layout.minimumWidth, 80);
  EXPECT_EQ(layout.stepList, (Box{1, 1, 15, 23}));
  EXPECT_EQ(layout.view, (Box{17, 4, 64, 12}));
  EXPECT_EQ(layout.view.x + layout.view.width - 1, 80) << "the view ends at the last column";
  // The right edge is shared with the view: 17 + 64 - 24 = 57. The row is 4 + 12 + 1 = 17, one
  // blank below the view.
  EXPECT_EQ(layout.buttonRow, (Box{57, 17, 24, 1}));
  EXPECT_EQ(layout.hints.y, 23);
}

TEST(WindowLayout, PartsNeverOverlap) {
  // Width 80 is the tight layout without the list's inner margin; from 87 on the margin is there,
  // so both branches are covered.
  for (int width = 80; width <= 200; width += 7) {
    for (int height = 19; height <= 60; height += 5) {
      const auto layout = layoutWindow(width, height, kNeeds);
      ASSERT_TRUE(layout.fits) << width << "x" << height;
      EXPECT_GT(layout.view.x, layout.stepList.x + layout.stepList.width - 1);
      EXPECT_LE(layout.view.x + layout.view.width - 1, width);
      EXPECT_GT(layout.buttonRow.y, layout.view.y + layout.view.height - 1);
      EXPECT_GT(layout.hints.y, layout.buttonRow.y);
      EXPECT_LE(layout.hints.y, height);
      EXPECT_EQ(layout.buttonRow.x + layout.buttonRow.width, layout.view.x + layout.view.width)
          << "the buttons end under the view's right edge";
      EXPECT_GE(layout.stepListX, 1);
      // The last column of the widest title, marker included, must stay inside the list's
      // background.
      EXPECT_LE(layout.stepListX + kStepMarkerColumns + kNeeds.stepTitleColumns - 1,
                layout.stepList.width);
    }
  }
}

TEST(WindowLayout, TooSmallInEitherDirectionDoesNotFit) {
  const auto smallest = layoutWindow(80, 19, kNeeds);
  ASSERT_TRUE(smallest.fits);
  EXPECT_EQ(smallest.minimumHeight, 19);
  // One direction falls short by a single cell while the other has room to spare, so each
  // comparison is tested alone.
  EXPECT_FALSE(layoutWindow(79, 40, kNeeds).fits);
  EXPECT_FALSE(layoutWindow(120, 18, kNeeds).fits);
  EXPECT_FALSE(layoutWindow(0, 0, kNeeds).fits);
  // The minimum is filled in even when nothing fits, so a caller can still tell the user what size
  // is needed.
  EXPECT_EQ(layoutWindow(20, 5, kNeeds).minimumWidth, 80);
}

TEST(WrapWords, BreaksBetweenWordsAndCutsWhatCannotFit) {
  struct Case {
    const char* text;
    int width;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"", 10, {}},
      {"one two three", 7, {"one two", "three"}},
      {"one two three", 13, {"one two three"}},
      {"  spaced   out  ", 20, {"spaced out"}},
      {"abcdefghij", 4, {"abcd", "efgh", "ij"}},
      {"ab abcdefgh", 4, {"ab", "abcd", "efgh"}},
      {"anything", 0, {}},
      // Characters, not bytes: "é" is two bytes and one column.
      {"\xC3\xA9t\xC3\xA9 \xC3\xA9t\xC3\xA9", 7, {"\xC3\xA9t\xC3\xA9 \xC3\xA9t\xC3\xA9"}},
      {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
       2,
       {"\xC3\xA9\xC3\xA9", "\xC3\xA9\xC3\xA9", "\xC3\xA9"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(wrapWords(c.text, c.width), c.lines) << c.text << " @" << c.width;
  }
}

// The BRELM pane's view: captions and entries, the status line on row 6, the help link and the
// info button on row 9.
const std::vector<Box> kPaneFrames = {{0, 1, 16, 1}, {17, 1, 40, 1}, {0, 3, 16, 1}, {17, 3, 40, 1},
                                      {0, 6, 64, 1}, {0, 9, 40, 1},  {58, 9, 5, 1}};

// Gives each control exactly its frame's height, which flowDown leaves alone, and then only the
// status line a different need.
std::vector<int> statusNeeds(int rows) {
  std::vector<int> needs(kPaneFrames.size());
  for (std::size_t i = 0; i < needs.size(); ++i) needs[i] = kPaneFrames[i].height;
  needs[4] = rows;
  return needs;
}

TEST(FlowDown, ALongStatusLineTakesTheFreeRowsFirstThenPushesWhatIsBelow) {
  struct Case {
    int statusRows;
    int helpRow;
    int viewHeight;
  };
  // The status line starts on row 6 and the next controls on row 9, so 3 rows are free. Needing 4
  // pushes by 1, to row 10 and height 13; needing 9 pushes by 6, to row 15 and height 18.
  const Case cases[] = {{1, 9, 12}, {3, 9, 12}, {4, 10, 13}, {9, 15, 18}};
  for (const auto& c : cases) {
    const auto flowed = flowDown(kPaneFrames, statusNeeds(c.statusRows), 12);
    EXPECT_EQ(flowed.frames[4], (Box{0, 6, 64, c.statusRows})) << c.statusRows;
    EXPECT_EQ(flowed.frames[5].y, c.helpRow) << c.statusRows;
    EXPECT_EQ(flowed.frames[6].y, c.helpRow) << c.statusRows;
    EXPECT_EQ(flowed.height, c.viewHeight) << c.statusRows;
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(flowed.frames[i], kPaneFrames[i]);
  }
}

TEST(FlowDown, AControlAtTheBottomGrowsTheView) {
  // With nothing below, the view's own height is the limit: from row 2 to height 3 there is one
  // row, so needing 4 adds 3 and gives 6.
  const auto flowed = flowDown({{0, 0, 10, 1}, {0, 2, 10, 1}}, {1, 4}, 3);
  EXPECT_EQ(flowed.frames[1], (Box{0, 2, 10, 4}));
  EXPECT_EQ(flowed.height, 6);
}

}  // namespace
}  // namespace host::terminal
