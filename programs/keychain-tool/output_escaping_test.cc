/*
 * Checks escapedForOutput against a table of inputs and their exact printed forms, from plain text
 * to control characters and broken UTF-8.
 */
#include "programs/keychain-tool/output_escaping.h"

#include <gtest/gtest.h>

namespace keychain_tool {
namespace {

TEST(OutputEscaping, ControlCharactersAndBackslashesAreEscapedAndTheRestKept) {
  // The NUL row passes its length, 6, because a string built from the bare literal would end at
  // the NUL. The C1 literal is split after \x9B, since the hex escape would otherwise take in the
  // digit 2 that follows.
  const struct {
    const char* name;
    std::string text;
    std::string printed;
  } cases[] = {
      {"plain", "/System/Library/CoreServices/NetAuthAgent.app",
       "/System/Library/CoreServices/NetAuthAgent.app"},
      {"empty", "", ""},
      {"forged line", "alice\nattribute.server = 198.51.100.66",
       "alice\\nattribute.server = 198.51.100.66"},
      {"line ends and tab", "a\r\nb\tc", "a\\r\\nb\\tc"},
      {"backslash", "dom\\user\\n", "dom\\\\user\\\\n"},
      {"terminal commands", "\x1B[2J\x1B[5;31mred\x07\x7F", "\\x1b[2J\\x1b[5;31mred\\x07\\x7f"},
      {"NUL", std::string("ali\0ce", 6), "ali\\x00ce"},
      {"C1 controls",
       "a\xC2\x85z\xC2\x9B"
       "2J\xC2\x80",
       "a\\u0085z\\u009b2J\\u0080"},
      {"other characters", "J\xC3\xB6rg \xC2\xA0\xE5\xB1\xB1 \xF0\x9F\x96\xA8",
       "J\xC3\xB6rg \xC2\xA0\xE5\xB1\xB1 \xF0\x9F\x96\xA8"},
      {"not UTF-8", "\xFF\xC3 x", "\\xff\\xc3 x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(escapedForOutput(c.text), c.printed);
  }
}

}  // namespace
}  // namespace keychain_tool
