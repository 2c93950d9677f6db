#include "printing/queue_list.h"

#include <gtest/gtest.h>

#include "printing/organisation_queues.h"

namespace printing {
namespace {

using Queues = std::vector<OrganisationQueue>;

Queues parsed(std::string_view setting) {
  auto result = parseQueueList(setting, "203.0.113.7", 8631);
  if (auto* error = std::get_if<QueueListError>(&result)) {
    ADD_FAILURE() << setting << ": " << error->message;
    return {};
  }
  return std::get<Queues>(result);
}

std::string refusal(std::string_view setting) {
  auto result = parseQueueList(setting, "203.0.113.7", 631);
  if (auto* error = std::get_if<QueueListError>(&result)) return error->message;
  ADD_FAILURE() << "accepted: " << setting;
  return {};
}

TEST(QueueList, EmptySettingIsNoQueue) { EXPECT_TRUE(parsed("").empty()); }

TEST(QueueList, EachEntryIsAQueueOnTheServerInOrder) {
  const auto queues = parsed("office-colour=/ipp/print/colour;office-bw=/ipp/print/bw");
  ASSERT_EQ(queues.size(), 2u);
  EXPECT_EQ(queues[0].name, "office-colour");
  EXPECT_EQ(queues[0].path, "/ipp/print/colour");
  EXPECT_EQ(queues[0].deviceUri, "ipps://203.0.113.7:8631/ipp/print/colour");
  EXPECT_EQ(queues[1].name, "office-bw");
  EXPECT_EQ(queues[1].deviceUri, "ipps://203.0.113.7:8631/ipp/print/bw");
}

TEST(QueueList, AcceptsWhatTheSpoolerAccepts) {
  const std::string longest(127, 'q');
  struct Case {
    std::string setting;
    std::string name;
    std::string deviceUri;
  };
  const Case cases[] = {
      {"caf\xC3\xA9-\xE6\x97\xA5\xF0\x9F\x98\x80=/caf%C3%A9",
       "caf\xC3\xA9-\xE6\x97\xA5\xF0\x9F\x98\x80", "ipps://203.0.113.7:8631/caf%C3%A9"},
      {longest + "=/p", longest, "ipps://203.0.113.7:8631/p"},
      {"a[1]=/x=y/~(1)*", "a[1]", "ipps://203.0.113.7:8631/x=y/~(1)*"},
      {"Q=/", "Q", "ipps://203.0.113.7:8631/"},
  };
  for (const auto& c : cases) {
    const auto queues = parsed(c.setting);
    ASSERT_EQ(queues.size(), 1u) << c.setting;
    EXPECT_EQ(queues[0].name, c.name);
    EXPECT_EQ(queues[0].deviceUri, c.deviceUri);
  }
}

TEST(QueueList, RefusalsSayWhatIsWrong) {
  const std::string longest(128, 'q');
  struct Case {
    std::string setting;
    std::string says;
  };
  const Case cases[] = {
      {longest + "=/p", "longer than 127 bytes"},
      {"office=/p;OFFICE=/q", "\"OFFICE\" comes twice"},
      {"office=/p;office=/p", "comes twice"},
      {"office=/p;", "empty entry"},
      {";office=/p", "empty entry"},
      {"a=/p;;b=/q", "empty entry"},
      {"office", "\"office\" is not NAME=PATH"},
      {"=/p", "no queue name"},
      {"office=p", "must start with \"/\""},
      {"office=", "must start with \"/\""},
      {"office=/a b", "URL characters"},
      {"office=/a\"b", "URL characters"},
      {"office=/a%2", "URL characters"},
      {"office=/a%zz", "URL characters"},
      {"office=/a?b", "URL characters"},
      {"office=/a#b", "URL characters"},
      {"office=/caf\xC3\xA9", "URL characters"},
      {"my office=/p", "spooler accepts"},
      {"a/b=/p", "spooler accepts"},
      {"a\\b=/p", "spooler accepts"},
      {"a?b=/p", "spooler accepts"},
      {"a'b=/p", "spooler accepts"},
      {"a\"b=/p", "spooler accepts"},
      {"a#b=/p", "spooler accepts"},
      {"a@host=/p", "spooler accepts"},
      {"caf\xC3(=/p", "spooler accepts"},
      {"\xED\xA0\x80=/p", "spooler accepts"},
      {"a=/p;b\tc=/q", "control character"},
      {"a=/p\n;b=/q", "control character"},
      {std::string("a\0b=/p", 6), "control character"},
      {"a\x7f=/p", "control character"},
  };
  for (const auto& c : cases) {
    const auto message = refusal(c.setting);
    EXPECT_NE(message.find("printQueues"), std::string::npos) << message;
    EXPECT_NE(message.find(c.says), std::string::npos) << c.setting << " -> " << message;
  }
}

TEST(QueueList, NamesAreTheSameWhateverTheirAsciiCase) {
  EXPECT_TRUE(sameQueueName("Office-BW", "office-bw"));
  EXPECT_FALSE(sameQueueName("office", "office2"));
  // The spooler folds A to Z alone: "É" and "é" are two names.
  EXPECT_FALSE(sameQueueName("\xC3\x89", "\xC3\xA9"));
}

TEST(QueueList, TheBuildsOwnSettingParses) {
  EXPECT_TRUE(std::holds_alternative<Queues>(organisationQueues()));
}

}  // namespace
}  // namespace printing
