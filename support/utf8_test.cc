#include "support/utf8.h"

#include <gtest/gtest.h>

namespace support {
namespace {

TEST(Utf8Validation, AcceptsWellFormedAndRefusesMalformedSequences) {
  struct Case {
    std::string bytes;
    bool valid;
  };
  const Case cases[] = {
      {"", true},
      {"plain ascii", true},
      {"caf\xC3\xA9", true},
      {"\xEF\xBC\xA0", true},          // full-width at sign
      {"\xF0\x9F\x98\x80", true},      // beyond the basic plane
      {std::string("a\0b", 3), true},  // NUL is a character like any other
      {"\xC3", false},                 // truncated
      {"\xC0\xAF", false},             // overlong solidus
      {"\xE0\x80\xAF", false},         // overlong, three bytes
      {"\xED\xA0\x80", false},         // surrogate
      {"\xF4\x90\x80\x80", false},     // beyond U+10FFFF
      {"\x80", false},                 // stray continuation
      {"\xFF", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isValidUtf8(c.bytes), c.valid) << testing::PrintToString(c.bytes);
  }
}

TEST(Utf8CodePoints, CutsTextIntoWholeCharacters) {
  const auto pieces = codePoints("e\xC3\xA9\xEF\xBC\xA0\xF0\x9F\x98\x80");
  ASSERT_EQ(pieces.size(), 4u);
  EXPECT_EQ(pieces[1], "\xC3\xA9");
  EXPECT_EQ(pieces[3], "\xF0\x9F\x98\x80");
}

TEST(Utf8CodePoints, TheLastPieceFoundFromTheEndIsTheLastOneCut) {
  const std::string texts[] = {
      "a",
      "the login is longer than sixteen bytes",
      "j\xC3\xA9"
      "an dupont \xEF\xBC\xA0 \xF0\x9F\x98\x80",
      std::string("ali\0ce", 6),
      "\xC3\xA9\xA9",          // one continuation byte too many
      "ab\xF0\x9F\x98",        // truncated at the end
      "\x80\x80\x80\x80\x80",  // continuation bytes only
      "a\xC3",                 // a lead byte alone at the end
      "\xED\xA0\x80",          // surrogate: three stray bytes
      "x\xF4\x90\x80\x80",     // beyond U+10FFFF
  };
  EXPECT_EQ(lastCodePointLength(""), 0u);
  for (const auto& text : texts) {
    // Deleting from the end, piece by piece, meets every cut codePoints makes.
    auto pieces = codePoints(text);
    EXPECT_EQ(codePointCount(text), pieces.size());
    std::string_view rest = text;
    while (!pieces.empty()) {
      ASSERT_EQ(lastCodePointLength(rest), pieces.back().size()) << testing::PrintToString(text);
      rest.remove_suffix(pieces.back().size());
      pieces.pop_back();
    }
    EXPECT_TRUE(rest.empty());
  }
}

TEST(Utf8Append, EncodesEachLength) {
  std::string out;
  for (std::uint32_t code : {0x41u, 0xE9u, 0xFF20u, 0x1F600u}) appendUtf8(out, code);
  EXPECT_EQ(out, "A\xC3\xA9\xEF\xBC\xA0\xF0\x9F\x98\x80");
}

}  // namespace
}  // namespace support
