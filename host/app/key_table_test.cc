// The README's table of keys is the one the windows' tests press and --help prints.
#include "host/app/key_table.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace host {
namespace {

TEST(KeyTable, TheReadmeShowsEveryRowAsItIs) {
  std::ifstream file(README_FILE);
  const std::string readme{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  // A file that cannot be opened also reads as empty, so a wrong path stops the test here instead
  // of failing the search below.
  ASSERT_FALSE(readme.empty()) << README_FILE;
  std::string expected;
  for (const auto& row : keyTable()) {
    expected += "| " + std::string(row.keys) + " | " + row.desktop + " | " + row.terminal + " |\n";
  }
  // Starting at the separator row and ending with a blank line pins the whole table: a row
  // missing, added or moved in the README breaks the match.
  EXPECT_NE(readme.find("|---|---|---|\n" + expected + "\n"), std::string::npos)
      << "the README's table of keys should read:\n"
      << expected;
}

TEST(KeyTable, HelpGivesEveryKeyWithBothWindows) {
  const auto text = keyTableText();
  for (const auto& row : keyTable()) {
    const auto at = text.find("  " + std::string(row.keys) + "\n      graphical window: ");
    ASSERT_NE(at, std::string::npos) << row.keys << " in:\n" << text;
    EXPECT_NE(text.find("terminal window:", at), std::string::npos);
  }
  // Measures each line in bytes without its newline, the same unit in which the wrapping counts
  // columns.
  for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
       start = end + 1) {
    EXPECT_LE(end - start, 96u) << text.substr(start, end - start);
  }
}

}  // namespace
}  // namespace host
