#include "host/app/summary_text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace host {
namespace {

using ::testing::Contains;
using ::testing::Not;

// Whatever became of the write, the summary ends with where the member's log is, when there is
// one, and a window sizing itself for every summary counts that paragraph too.
TEST(SummaryText, EndsWithWhereTheMembersLogIsWhenThereIsOne) {
  const std::string path = "/home/jean dupont/.local/state/brelm-printers/installer-host.log";
  const std::string said = "The installer's log, for your administrator: " + path;
  const auto withLog = everySummary("198.51.100.7", std::nullopt, path);
  const auto without = everySummary("198.51.100.7");
  ASSERT_EQ(withLog.size(), without.size());
  for (std::size_t i = 0; i < withLog.size(); ++i) {
    EXPECT_EQ(withLog[i].back(), said) << i;
    EXPECT_EQ(withLog[i].size(), without[i].size() + 1) << i;
    EXPECT_THAT(without[i], Not(Contains(said))) << i;
  }
}

}  // namespace
}  // namespace host
