/*
 * Checks the conversions and the wrapping against tables of input and expected output. Many
 * results are turned back into UTF-8 before they are compared, so a failure there can come from
 * either direction of the conversion; the tests that look at the wide string itself tell the two
 * apart.
 */
#include "host/terminal/text_conversion.h"

#include <gtest/gtest.h>

namespace host::terminal {
namespace {

TEST(TextConversion, RoundTripsEveryLengthOfSequence) {
  // The literals are split before a "b" because a hex escape takes in every hex digit that follows
  // it, and "b" is one.
  const char* texts[] = {"",
                         "alice",
                         "mot de passe \xC3\xA9",  // é: two bytes
                         "a\xEF\xBC\xA0"
                         "b",                         // the full-width at sign: three bytes
                         "\xF0\x9F\x96\xA8 printer",  // an emoji: four bytes
                         "BRELM error: A & B <c>"};
  for (const char* text : texts) {
    EXPECT_EQ(toUtf8(toFString(text)), text) << text;
  }
}

TEST(TextConversion, CountsCharactersNotBytes) {
  EXPECT_EQ(toFString("\xC3\xA9\xEF\xBC\xA0").getLength(), 2u);
  // EF BC A0 gives 0xF000 + 0xF00 + 0x20, which is 0xFF20.
  EXPECT_EQ(toFString("\xEF\xBC\xA0").toWString(), std::wstring(1, wchar_t(0xFF20)));
}

TEST(TextConversion, MalformedInputBecomesReplacementCharacters) {
  struct Case {
    const char* bytes;
    std::wstring expected;
  };
  // One replacement is expected per byte, not per broken sequence: the three bytes that would
  // encode a surrogate give three.
  const Case cases[] = {
      {"a\xFF"
       "b",
       L"a\xFFFD"
       L"b"},
      {"\xC3", L"\xFFFD"},                      // cut short
      {"\xC0\xAF", L"\xFFFD\xFFFD"},            // overlong
      {"\xED\xA0\x80", L"\xFFFD\xFFFD\xFFFD"},  // a surrogate
  };
  for (const auto& c : cases) {
    EXPECT_EQ(toFString(c.bytes).toWString(), c.expected) << c.bytes;
  }
}

TEST(TextConversion, NonScalarWideValuesBecomeReplacementCharacters) {
  // 0xD800 is the first surrogate and 0x110000 lies one past the last code point. The latter needs
  // a wchar_t of 32 bits.
  const std::wstring wide = {L'a', wchar_t(0xD800), wchar_t(0x110000), L'b'};
  EXPECT_EQ(toUtf8(finalcut::FString(wide)),
            "a\xEF\xBF\xBD\xEF\xBF\xBD"
            "b");
}

TEST(TextConversion, OutsideTextShowsItsControlsAsPlaceholders) {
  // The placeholder for a control below 0x20 is U+2400 plus its code, so 0x1B becomes U+241B; DEL
  // has its own, U+2421. The rest of an escape sequence, such as "[2J", stays as ordinary text.
  EXPECT_EQ(toUtf8(toShownText("BRELM error: \x1b[2J\x1b[5;31mgone\r\nx\x7f")),
            "BRELM error: \u241B[2J\u241B[5;31mgone\u240D\u240Ax\u2421");
  // The length is given because a view made from the bare literal would end at the NUL.
  EXPECT_EQ(toUtf8(toShownText(std::string_view("a\0b", 3))), "a\u2400b");
  // C2 9B is well-formed UTF-8 for U+009B, so it is replaced for being a control, not for being
  // malformed.
  EXPECT_EQ(toUtf8(toShownText("\xC2\x9B"
                               "31m")),
            "\uFFFD"
            "31m")
      << "a C1 control";
  EXPECT_EQ(toUtf8(toShownText("mot de passe \xC3\xA9 & <b>")), "mot de passe \xC3\xA9 & <b>");
}

std::vector<std::string> wrapped(const std::string& utf8, std::size_t width) {
  std::vector<std::string> lines;
  for (const auto& line : wrapToColumns(toFString(utf8), width)) lines.push_back(toUtf8(line));
  return lines;
}

TEST(TextConversion, WrapsByColumnsBetweenWords) {
  using Lines = std::vector<std::string>;
  struct Case {
    const char* text;
    std::size_t width;
    Lines lines;
  };
  // "Invalid login or" fills its 16 columns exactly. The accented words take 3 + 1 + 3 = 7 columns
  // but 11 bytes, so counting bytes would break them too early. A double space shrinks to one, and
  // empty text gives no lines.
  const Case cases[] = {
      {"BRELM error: Invalid login or password", 64, {"BRELM error: Invalid login or password"}},
      {"BRELM error: Invalid login or password",
       16,
       {"BRELM error:", "Invalid login or", "password"}},
      {"\xC3\xA9t\xC3\xA9 \xC3\xA9t\xC3\xA9 \xC3\xA9t\xC3\xA9",
       7,
       {"\xC3\xA9t\xC3\xA9 \xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"}},
      {"abcdefghijklmnopqrstuvwxyz", 10, {"abcdefghij", "klmnopqrst", "uvwxyz"}},
      {"one\ntwo  three", 20, {"one", "two three"}},
      {"", 10, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(wrapped(c.text, c.width), c.lines) << c.text;
}

}  // namespace
}  // namespace host::terminal
