/*
 * Feeds short literal tables to parseStringsTable and checks the entry found, the entry count or
 * the refusal.
 */
#include "host/contract/strings_table.h"

#include <gtest/gtest.h>

namespace host {
namespace {

TEST(StringsTable, ReadsEntriesCommentsAndEscapes) {
  struct Case {
    const char* text;
    const char* key;
    const char* value;
  };
  // Raw literals leave their escapes to the parser; in the ordinary ones the compiler has already
  // turned \xEF or \n into bytes. The lone surrogate half expects EF BF BD, which is U+FFFD in
  // UTF-8.
  const Case cases[] = {
      {R"("PaneTitle" = "BRELM Account";)", "PaneTitle", "BRELM Account"},
      {"\xEF\xBB\xBF\"k\" = \"v\";", "k", "v"},
      {"/* a comment */ \"k\" /* in between */ = // to the end of line\n \"v\" ;", "k", "v"},
      {R"("k" = "say \"hi\" \\ now";)", "k", "say \"hi\" \\ now"},
      {R"("k" = "a\nb\tc";)", "k", "a\nb\tc"},
      {R"("k" = "caf\U00e9 \u2603";)", "k", "caf\xC3\xA9 \xE2\x98\x83"},
      {R"("k" = "\UD83D\UDE00";)", "k", "\xF0\x9F\x98\x80"},
      {R"("k" = "\UD83D alone";)", "k", "\xEF\xBF\xBD alone"},
      {R"("k" = "\101\102";)", "k", "AB"},
      {R"(word = other.word;)", "word", "other.word"},
      {R"("k";)", "k", "k"},
      {R"("k" = "first"; "k" = "second";)", "k", "second"},
      {R"("k" = "";)", "k", ""},
  };
  for (const auto& c : cases) {
    const auto table = parseStringsTable(c.text);
    // Has to be an ASSERT: the lines below dereference the table, and a failure here leaves the
    // test at once.
    ASSERT_TRUE(table.has_value()) << c.text;
    const auto found = table->find(c.key);
    ASSERT_NE(found, table->end()) << c.text;
    EXPECT_EQ(found->second, c.value) << c.text;
  }
}

TEST(StringsTable, AnEmptyTableIsWellFormed) {
  EXPECT_EQ(parseStringsTable("")->size(), 0u);
  EXPECT_EQ(parseStringsTable("  /* only a comment */ \n// and another")->size(), 0u);
}

TEST(StringsTable, RefusesMalformedText) {
  // One text ends on a lone backslash; another opens a comment after a complete entry, which must
  // still void the whole table.
  const char* bad[] = {
      R"("k" = "v")", R"("k" "v";)",      R"("k" = "v)", R"("k" = ;)",
      R"(= "v";)",    R"("k" = "v"; /*)", R"("k" = "\)", R"("k" = "v" junk;)",
  };
  for (const char* text : bad) EXPECT_FALSE(parseStringsTable(text).has_value()) << text;
}

}  // namespace
}  // namespace host
