#include "host/terminal/text_conversion.h"

#include <gtest/gtest.h>

namespace host::terminal {
namespace {

TEST(TextConversion, RoundTripsEveryLengthOfSequence) {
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
  EXPECT_EQ(toFString("\xEF\xBC\xA0").toWString(), std::wstring(1, wchar_t(0xFF20)));
}

TEST(TextConversion, MalformedInputBecomesReplacementCharacters) {
  struct Case {
    const char* bytes;
    std::wstring expected;
  };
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
  const std::wstring wide = {L'a', wchar_t(0xD800), wchar_t(0x110000), L'b'};
  EXPECT_EQ(toUtf8(finalcut::FString(wide)),
            "a\xEF\xBF\xBD\xEF\xBF\xBD"
            "b");
}

}  // namespace
}  // namespace host::terminal
