#include "support/ascii_case.h"

#include <gtest/gtest.h>

#include <string>

namespace support {
namespace {

// Every letter folds, the first and the last included; the neighbours of each end of both ranges
// ('@' and '[' beside A and Z, '`' and '{' beside a and z) differ from the letters by the same bit
// and must stay apart, as must the bytes of 8-bit locales.
TEST(AsciiCase, FoldsEveryLetterAndNothingElse) {
  struct Case {
    std::string a;
    std::string b;
    bool equal;
  };
  const Case cases[] = {
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "abcdefghijklmnopqrstuvwxyz", true},
      {"Z", "z", true},
      {"A", "a", true},
      {"TRANSFER-ENCODING", "Transfer-Encoding", true},
      {"printerZ.example", "PRINTERz.EXAMPLE", true},
      {"@", "`", false},
      {"[", "{", false},
      {"\\", "|", false},
      {"]", "}", false},
      {"^", "~", false},
      {"pr\xDDnters", "printers", false},  // Turkish ISO-8859-9: dotted capital I
      {"\xC0", "\xE0", false},             // Latin-1 A grave, capital and small
      {"abc", "abcd", false},
      {"", "", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(equalIgnoringAsciiCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
    EXPECT_EQ(equalIgnoringAsciiCase(c.b, c.a), c.equal) << c.b << " / " << c.a;
  }
}

TEST(AsciiCase, LowersTheCapitalsAlone) {
  std::string folded;
  for (int c = 0; c < 256; ++c) folded += asciiLower(static_cast<char>(c));
  std::string expected;
  for (int c = 0; c < 256; ++c) expected += static_cast<char>(c);
  for (int c = 'A'; c <= 'Z'; ++c)
    expected[static_cast<std::size_t>(c)] = "abcdefghijklmnopqrstuvwxyz"[c - 'A'];
  EXPECT_EQ(folded, expected);
}

}  // namespace
}  // namespace support
