/*
 * Checks verdictForReply against tables of literal replies, one table per outcome. A row pairs a
 * reply with the whole verdict expected for it, and one parameterised test body runs them all. The
 * replies go through the real readStrictJson, so the rows for text that is not JSON also pin down
 * how strict the reader is and where its nesting limit lies.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "verification/exchange.h"
#include "verification/strict_json_reader.h"

namespace verification {
namespace {

const VerificationVerdict kGranted{VerifyOutcome::granted, ""};
// The status texts are spelled out again instead of shared with verdictForReply, so a change of
// wording on one side alone fails the tests.
const VerificationVerdict kNotJson{VerifyOutcome::replyNotJson, "Unexcepted error: Code 1"};
const VerificationVerdict kNotObject{VerifyOutcome::replyNotObject, "Unexcepted error: Code 3"};
const VerificationVerdict kAccessMissing{VerifyOutcome::accessMissing, "Unexcepted error: Code 2"};

// With an empty text the result still ends in the blank after the colon.
VerificationVerdict refused(const std::string& text) {
  return {VerifyOutcome::refusedByService, "BRELM error: " + text};
}

// Only the brackets made here count towards depth: nested(2) is "[[]]", and an object wrapped
// around it adds a third level.
std::string nested(std::size_t depth, const std::string& inner = "") {
  return std::string(depth, '[') + inner + std::string(depth, ']');
}

struct ReplyCase {
  const char* what;
  // nullopt is turned down before any parsing, while an empty string reaches the parser and fails
  // there; both end in the same verdict.
  std::optional<std::string> reply;
  VerificationVerdict verdict;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ReplyCase. A failure then names the case instead of dumping the struct's bytes.
void PrintTo(const ReplyCase& c, std::ostream* out) { *out << c.what; }

class VerdictForReply : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(VerdictForReply, FollowsFromTheShapeOfTheReply) {
  const ReplyCase& c = GetParam();
  // The defaulted operator== compares statusText as well as outcome, so a refusal with the wrong
  // wording fails too.
  EXPECT_EQ(verdictForReply(c.reply), c.verdict);
}

// Presence alone grants, hence the rows with false, null and 0. At the limit, the object is level
// 1 and nested(255) adds 255 more, which makes exactly the 256 that enterLevel still accepts.
const ReplyCase kGrantingReplies[] = {
    {"access true", R"({"access":true})", kGranted},
    {"access false still counts", R"({"access":false})", kGranted},
    {"access null", R"({"access":null})", kGranted},
    {"access 0", R"({"access":0})", kGranted},
    {"access empty string", R"({"access":""})", kGranted},
    {"access beside other members", R"({"user":"jdoe","access":{"level":2},"n":[1,2]})", kGranted},
    {"blanks around the tokens", " \r\n\t{ \"access\" : true }\n ", kGranted},
    {"member name written with an escape", R"({"acc\u0065ss":1})", kGranted},
    {"a huge integer elsewhere", R"({"access":true,"n":123456789012345678901234567890})", kGranted},
    {"nesting at the limit", "{\"access\":" + nested(kMaxJsonNesting - 1) + "}", kGranted},
};
// Test names end in the row's index, as in
// Granted/VerdictForReply.FollowsFromTheShapeOfTheReply/0, so inserting a row renumbers those
// after it.
INSTANTIATE_TEST_SUITE_P(Granted, VerdictForReply, ::testing::ValuesIn(kGrantingReplies));

// A string message appears unescaped, anything else as compact JSON, which drops the blanks in [1,
// "two", null]. 18446744073709551615 is 2^64 - 1 and keeps its digits; the 30-digit integer fits
// no 64-bit type, is held as a double and comes out as 1.2345678901234568e+29.
const ReplyCase kRefusingReplies[] = {
    {"message string", R"({"message":"Wrong password"})", refused("Wrong password")},
    {"message and access: message wins", R"({"access":true,"message":"Account locked"})",
     refused("Account locked")},
    {"access after message", R"({"message":"no","access":true})", refused("no")},
    {"empty message keeps the blank", R"({"message":""})", refused("")},
    {"message is unescaped", R"({"message":"a\"b\\c\/d\u00e9\n\ud83d\udd11"})",
     refused("a\"b\\c/d\xC3\xA9\n\xF0\x9F\x94\x91")},
    {"message integer", R"({"message":42})", refused("42")},
    {"message negative", R"({"message":-7})", refused("-7")},
    {"message fraction", R"({"message":1.5})", refused("1.5")},
    {"message largest unsigned", R"({"message":18446744073709551615})",
     refused("18446744073709551615")},
    {"message smallest signed", R"({"message":-9223372036854775808})",
     refused("-9223372036854775808")},
    {"message huge integer", R"({"message":123456789012345678901234567890})",
     refused("1.2345678901234568e+29")},
    {"message true", R"({"message":true})", refused("true")},
    {"message false", R"({"message":false})", refused("false")},
    {"message null", R"({"message":null})", refused("null")},
    {"message array", R"({"message":[1, "two", null]})", refused(R"([1,"two",null])")},
    {"message object", R"({"message": {"a" : 1}})", refused(R"({"a":1})")},
    {"message object keeps text beyond ASCII", R"({"message":{"k":"\u00e9"}})",
     refused("{\"k\":\"\xC3\xA9\"}")},
    {"message nested to the limit", "{\"message\":" + nested(kMaxJsonNesting - 1) + "}",
     refused(nested(kMaxJsonNesting - 1))},
    {"HTTP error page in JSON", R"({"message":"Internal error","status":500})",
     refused("Internal error")},
};
INSTANTIATE_TEST_SUITE_P(Refused, VerdictForReply, ::testing::ValuesIn(kRefusingReplies));

const ReplyCase kRepliesWithoutAccess[] = {
    {"empty object", "{}", kAccessMissing},
    {"other case", R"({"Access":true,"ACCESS":true})", kAccessMissing},
    {"nested inside another member", R"({"data":{"access":true}})", kAccessMissing},
    {"nested message does not count either", R"({"data":{"message":"no"}})", kAccessMissing},
    {"name with a blank", R"({"access ":true})", kAccessMissing},
    {"name with a NUL escape", R"({"access\u0000":true})", kAccessMissing},
};
INSTANTIATE_TEST_SUITE_P(AccessMissing, VerdictForReply,
                         ::testing::ValuesIn(kRepliesWithoutAccess));

// The reader lets arrays through, and the verdict falls at the is_object check before any element
// is looked at. Bare scalars already stop in the reader, so they belong to the next table.
const ReplyCase kArrays[] = {
    {"empty array", "[]", kNotObject},
    {"array holding an object with access", R"([{"access":true}])", kNotObject},
    {"array holding a message", R"([{"message":"no"}])", kNotObject},
};
INSTANTIATE_TEST_SUITE_P(NotObject, VerdictForReply, ::testing::ValuesIn(kArrays));

// Rows with a raw NUL pass an explicit length, because a plain literal would end at the NUL:
// {"access":true} is 15 characters, 16 with the NUL. An object around nested(256) makes 257
// levels, one too many, and the million-deep rows stop at that same level.
const ReplyCase kNotJsonReplies[] = {
    {"no text (not UTF-8)", std::nullopt, kNotJson},
    {"empty text (failed transport)", "", kNotJson},
    {"only blanks", " \n", kNotJson},
    {"bare string", R"("access")", kNotJson},
    {"bare number", "42", kNotJson},
    {"bare true", "true", kNotJson},
    {"bare false", "false", kNotJson},
    {"bare null", "null", kNotJson},
    {"HTML page", "<html><body><h1>502 Bad Gateway</h1></body></html>", kNotJson},
    {"truncated", R"({"access":tr)", kNotJson},
    {"truncated after the value", R"({"access":true)", kNotJson},
    {"two values", R"({"access":true}{"message":"x"})", kNotJson},
    {"trailing text", R"({"access":true} ok)", kNotJson},
    {"trailing comma", R"({"access":true,})", kNotJson},
    {"single quotes", "{'access':true}", kNotJson},
    {"comment", R"({/* c */"access":true})", kNotJson},
    {"NaN", R"({"access":NaN})", kNotJson},
    {"unquoted name", "{access:true}", kNotJson},
    {"raw line end in a string", "{\"message\":\"a\nb\"}", kNotJson},
    {"lone surrogate escape", R"({"message":"\ud800"})", kNotJson},
    {"number out of range", R"({"access":true,"n":1e400})", kNotJson},
    {"negative number out of range", R"({"message":-1e400})", kNotJson},
    {"invalid UTF-8 in a string", "{\"message\":\"\xFF\"}", kNotJson},
    {"truncated UTF-8 sequence", "{\"access\":true,\"x\":\"\xC3\"}", kNotJson},
    {"overlong UTF-8", "{\"access\":\"\xC0\xAF\"}", kNotJson},
    {"UTF-8 encoded surrogate", "{\"message\":\"\xED\xA0\x80\"}", kNotJson},
    {"NUL after the object", std::string("{\"access\":true}\0", 16), kNotJson},
    {"NUL before the object", std::string("\0{\"access\":true}", 16), kNotJson},
    {"NUL inside a string", std::string("{\"message\":\"a\0b\"}", 17), kNotJson},
    {"NUL between members", std::string("{\"access\":true,\0\"x\":1}", 22), kNotJson},
    {"one level beyond the limit", "{\"access\":" + nested(kMaxJsonNesting) + "}", kNotJson},
    {"million-deep array", nested(1'000'000), kNotJson},
    {"million-deep array in access", "{\"access\":" + nested(1'000'000) + "}", kNotJson},
    {"million-deep array in message", "{\"message\":" + nested(1'000'000) + "}", kNotJson},
    {"million-deep objects in another member",
     "{\"access\":true,\"x\":" +
         [] {
           std::string deep;
           for (int i = 0; i < 1'000'000; ++i) deep += "{\"a\":";
           // As many closing braces as openings keep the text well-formed, so that only the
           // nesting limit can reject it.
           return deep + "0" + std::string(1'000'000, '}');
         }() +
         "}",
     kNotJson},
    {"million-deep and unclosed", "{\"message\":" + std::string(1'000'000, '['), kNotJson},
};
INSTANTIATE_TEST_SUITE_P(NotJson, VerdictForReply, ::testing::ValuesIn(kNotJsonReplies));

}  // namespace
}  // namespace verification
