#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "verification/exchange.h"

namespace verification {
namespace {

struct BodyCase {
  const char* what;
  std::string login;
  std::string password;
  std::string body;
};

const BodyCase kBodyCases[] = {
    {"both entries empty", "", "", R"({"login":"","password":"","type":"printers"})"},
    {"plain entries", "jdoe", "s3cret",
     R"({"login":"jdoe","password":"s3cret","type":"printers"})"},
    {"blanks kept, nothing trimmed", " j doe ", "  ",
     R"({"login":" j doe ","password":"  ","type":"printers"})"},
    {"quotation mark", R"(a"b)", R"(")", R"({"login":"a\"b","password":"\"","type":"printers"})"},
    {"reverse solidus", R"(dom\user)", R"(\\)",
     R"({"login":"dom\\user","password":"\\\\","type":"printers"})"},
    {"line ends and tab", "a\nb", "\r\n\t",
     R"({"login":"a\nb","password":"\r\n\t","type":"printers"})"},
    {"backspace and form feed", "\b", "\f", R"({"login":"\b","password":"\f","type":"printers"})"},
    {"other control characters", std::string("\0\x01", 2), "\x1f",
     R"({"login":"\u0000\u0001","password":"\u001f","type":"printers"})"},
    {"delete is no control character for JSON", "\x7f", "",
     "{\"login\":\"\x7f\",\"password\":\"\","
     "\"type\":\"printers\"}"},
    {"solidus unescaped", "a/b", "</script>",
     R"({"login":"a/b","password":"</script>","type":"printers"})"},
    {"beyond ASCII unescaped", "jos\xC3\xA9", "\xF0\x9F\x94\x91",
     "{\"login\":\"jos\xC3\xA9\",\"password\":\"\xF0\x9F\x94\x91\",\"type\":\"printers\"}"},
    {"an entry that looks like JSON stays a string", R"(","type":"admin)", "}",
     R"({"login":"\",\"type\":\"admin","password":"}","type":"printers"})"},
};

void PrintTo(const BodyCase& c, std::ostream* out) { *out << c.what; }

class BodyForLogin : public ::testing::TestWithParam<BodyCase> {};

TEST_P(BodyForLogin, WritesTheCompactObjectWithOnlyTheEscapesJsonRequires) {
  const BodyCase& c = GetParam();
  EXPECT_EQ(bodyForLogin(c.login, c.password), c.body);
}

TEST_P(BodyForLogin, ReadsBackAsExactlyTheThreeMembersWithTheEntriesUnchanged) {
  const BodyCase& c = GetParam();
  const auto read = nlohmann::ordered_json::parse(bodyForLogin(c.login, c.password));
  ASSERT_TRUE(read.is_object());
  ASSERT_EQ(read.size(), 3u);
  auto member = read.begin();
  EXPECT_EQ(member.key(), "login");
  EXPECT_EQ(member.value(), c.login);
  ++member;
  EXPECT_EQ(member.key(), "password");
  EXPECT_EQ(member.value(), c.password);
  ++member;
  EXPECT_EQ(member.key(), "type");
  EXPECT_EQ(member.value(), "printers");
}

INSTANTIATE_TEST_SUITE_P(Entries, BodyForLogin, ::testing::ValuesIn(kBodyCases));

TEST(BodyLength, IsFortyFourBytesPlusTheBytesOfTheEscapedEntries) {
  EXPECT_EQ(bodyForLogin("", "").size(), 44u);
  EXPECT_EQ(bodyForLogin("\xC3\xA9", "").size(), 46u);  // é is one character, two bytes
  EXPECT_EQ(bodyForLogin("\"", "\n").size(), 48u);      // each escape is two bytes
  EXPECT_EQ(bodyForLogin(std::string(1, '\x01'), "").size(), 50u);
}

// Text that is not UTF-8 cannot be a JSON string; the body must still be JSON, and the writer
// must not throw.
TEST(BodyForLoginWithBrokenText, ReplacesStrayBytesWithTheReplacementCharacter) {
  EXPECT_EQ(bodyForLogin("a\xFF", "\xC3"),
            "{\"login\":\"a\xEF\xBF\xBD\",\"password\":\"\xEF\xBF\xBD\",\"type\":\"printers\"}");
}

}  // namespace
}  // namespace verification
