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

TEST(Utf8Append, EncodesEachLength) {
  std::string out;
  for (std::uint32_t code : {0x41u, 0xE9u, 0xFF20u, 0x1F600u}) appendUtf8(out, code);
  EXPECT_EQ(out, "A\xC3\xA9\xEF\xBC\xA0\xF0\x9F\x98\x80");
}

}  // namespace
}  // namespace support
