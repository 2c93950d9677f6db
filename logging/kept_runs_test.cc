/*
 * Checks keptRuns against a table of log tails and budgets, from everything fitting down to
 * nothing kept. A failed row prints its description and the loop goes on to the next.
 */
#include "logging/kept_runs.h"

#include <gtest/gtest.h>

#include <string>

namespace logging {
namespace {

TEST(KeptRuns, KeepsTheNewestWholeRunsThatFit) {
  const std::string three = "a1\na2\n\nb1\n\nc1\nc2\n";  // runs of 6, 3 and 6 bytes
  struct Case {
    const char* what;
    std::string tail;
    bool startsTheFile;
    std::size_t budget;
    std::string kept;
  };
  // `three` has 17 bytes, with runs starting at 0, 7 and 11. Budget 9 starts the search at byte 8,
  // just past the second run, so only the third is kept.
  const Case cases[] = {
      {"everything fits", three, true, 100, three},
      {"exactly fits", three, true, three.size(), three},
      {"the oldest dropped", three, true, three.size() - 1, "b1\n\nc1\nc2\n"},
      {"two dropped", three, true, 9, "c1\nc2\n"},
      {"the newest alone too large: its last lines", three, true, 4, "c2\n"},
      {"not even a line fits", three, true, 2, ""},
      {"an empty file", "", true, 10, ""},
      // The end of a larger file: its first byte is not a run's start.
      {"a tail", "1\n\nb1\n\nc1\nc2\n", false, 100, "b1\n\nc1\nc2\n"},
      {"a tail cut after a line", "x1\nx2\n", false, 100, "x2\n"},
      {"a run that wrote nothing", "a1\n\n\nc1\n", true, 4, "c1\n"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(keptRuns(c.tail, c.startsTheFile, c.budget), c.kept) << c.what;
}

}  // namespace
}  // namespace logging
