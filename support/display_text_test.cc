/*
 * Holds withVisibleControls to exact results, first over a table of short texts, one rule or
 * boundary to a row, then over one long text that mixes kept and replaced characters.
 */
#include "support/display_text.h"

#include <gtest/gtest.h>

namespace support {
namespace {

TEST(VisibleControls, ControlCharactersBecomePlaceholdersAndTextStaysAsItIs) {
  struct Case {
    std::string in;
    std::string shown;
  };
  const Case cases[] = {
      {"", ""},
      {"Wrong login or password, try again later", "Wrong login or password, try again later"},
      {"caf\u00E9 \u20AC \U0001F600", "caf\u00E9 \u20AC \U0001F600"},
      {"\x1B[2J\x1B[5;31mred", "\u241B[2J\u241B[5;31mred"},
      {"line\nbreak\r\tand bell\a", "line\u240Abreak\u240D\u2409and bell\u2407"},
      {std::string("ali\0ce", 6), "ali\u2400ce"},
      {"del\x7F", "del\u2421"},
      {"csi\u009B2J next\u0085", "csi\uFFFD2J next\uFFFD"},              // C1 controls
      {"\u00A0nbsp", "\u00A0nbsp"},                                      // U+00A0 is text
      // The separators and every bidirectional control; their neighbours stay text.
      {"a\u2028b\u2029c", "a\uFFFDb\uFFFDc"},
      {"\u202A\u202B\u202C\u202D\u202E", "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"\u2066\u2067\u2068\u2069", "\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"CN=\u202Egnp.exe", "CN=\uFFFDgnp.exe"},
      {"\u2027\u202F\u2065\u206A\u200F", "\u2027\u202F\u2065\u206A\u200F"},
      {"bad\xFF\xC3", "bad\uFFFD\uFFFD"},                                // malformed bytes
      {"<img src=x onerror=alert(1)>", "<img src=x onerror=alert(1)>"},  // markup is text
  };
  for (const auto& c : cases) {
    EXPECT_EQ(withVisibleControls(c.in), c.shown) << testing::PrintToString(c.in);
  }
}

TEST(VisibleControls, LongTextKeepsEveryCharacter) {
  std::string in;
  std::string shown;
  // Each round adds 3 bytes of input and 5 of expected output, so 3000 bytes become 5000 and the
  // result outgrows the space reserved from the input's size.
  for (int i = 0; i < 1000; ++i) {
    in += "\u00E9\x1B";
    shown += "\u00E9\u241B";
  }
  EXPECT_EQ(withVisibleControls(in), shown);
}

}  // namespace
}  // namespace support
