/*
 * Checks the first-login decision, the exit status mapping, the record's text form and the state
 * file. The first three work on values alone, while the last writes real files in a temporary
 * folder named by XDG_STATE_HOME. That variable belongs to the whole process, so the test puts it
 * back at the end.
 */
#include "host/app/first_login.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "host/app/first_login_state.h"

namespace host {
namespace {

TEST(FirstLogin, AsksUntilTheMemberClosedOrQuitAndNeverAMemberWithAnItem) {
  const FirstLoginRecord closed{WindowEnding::closedFromSummary, "2027-01-04T03:06:59.000Z"};
  const FirstLoginRecord quit{WindowEnding::quit, "2027-01-04T03:07:00.000Z"};
  struct Case {
    const char* what;
    bool autostart;
    std::optional<FirstLoginRecord> record;
    StoredItem item;
    FirstLoginAnswer answer;
    // Whether the callback must have run: a record or a turned-off start has to decide without it.
    bool keychainAsked;
  };
  const Case cases[] = {
      {"no item", true, std::nullopt, StoredItem::absent, FirstLoginAnswer::ask, true},
      {"item present", true, std::nullopt, StoredItem::present, FirstLoginAnswer::itemPresent,
       true},
      {"the keychain cannot tell", true, std::nullopt, StoredItem::unknown, FirstLoginAnswer::ask,
       true},
      {"closed from the summary", true, closed, StoredItem::absent,
       FirstLoginAnswer::closedFromSummaryBefore, false},
      {"quit", true, quit, StoredItem::absent, FirstLoginAnswer::quitBefore, false},
      {"turned off", false, std::nullopt, StoredItem::absent, FirstLoginAnswer::turnedOff, false},
  };
  for (const auto& c : cases) {
    // Set only inside the callback, so each case sees its own keychain question and not an earlier
    // one's.
    bool asked = false;
    EXPECT_EQ(firstLoginAnswer(c.autostart, c.record,
                               [&] {
                                 asked = true;
                                 return c.item;
                               }),
              c.answer)
        << c.what;
    EXPECT_EQ(asked, c.keychainAsked) << c.what;
  }
  EXPECT_EQ(firstLoginReason(FirstLoginAnswer::quitBefore, quit),
            "the member quit the installer at 2027-01-04T03:07:00.000Z");
}

TEST(FirstLogin, ReadsTheEndingFromTheWindowsExitStatus) {
  EXPECT_EQ(windowEndingOf(0), WindowEnding::closedFromSummary);
  EXPECT_EQ(windowEndingOf(3), WindowEnding::closedFromSummary) << "closed, the login not stored";
  EXPECT_EQ(windowEndingOf(1), WindowEnding::quit);
  for (const int other : {2, 4, 127, 143}) EXPECT_EQ(windowEndingOf(other), std::nullopt) << other;
}

TEST(FirstLogin, ARecordIsOneLineOfItsOwnWords) {
  for (const FirstLoginRecord& record :
       {FirstLoginRecord{WindowEnding::closedFromSummary, "2027-01-04T03:06:59.000Z"},
        FirstLoginRecord{WindowEnding::quit, "2027-01-04T03:07:00.000Z"}}) {
    // Goes through both functions, so a change to the line's format in only one of them fails
    // here.
    const auto back = recordFromLine(recordLine(record));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->ending, record.ending);
    EXPECT_EQ(back->when, record.when);
  }
  EXPECT_EQ(recordLine({WindowEnding::quit, "T"}), "quit T\n");
  // Each text breaks one rule: "quit" has no space, "quit " has no time, "quit a b" leaves a space
  // in the time, "QUIT 2027" differs in case, and the last has a newline where the space belongs.
  for (const char* notARecord :
       {"", "quit", "quit ", "closed 2027", "quit a b", "QUIT 2027", "closed-from-summary\n2027"}) {
    EXPECT_EQ(recordFromLine(notARecord), std::nullopt) << notARecord;
  }
}

// In a state folder of the test's own: written whole, read back, and a link in its place is no
// record (the member is asked again) and is left alone.
TEST(FirstLogin, TheStateFileKeepsTheRecord) {
  // An array and not a pointer to a literal, because mkdtemp writes the folder's final name over
  // the X's.
  char pattern[] = "/tmp/first-login-XXXXXX";
  const std::filesystem::path base = ::mkdtemp(pattern);
  // Copied, since the pointer from getenv may not outlive the setenv below. An unset and an empty
  // variable both become "", and both are unset at the end.
  const std::string before = getenv("XDG_STATE_HOME") ? getenv("XDG_STATE_HOME") : "";
  ::setenv("XDG_STATE_HOME", base.c_str(), 1);
  EXPECT_EQ(readFirstLoginRecord(), std::nullopt);
  ASSERT_TRUE(writeFirstLoginRecord({WindowEnding::quit, "2027-01-04T03:07:00.000Z"}));
  // The second write meets an existing record, so the ending read below shows that it was replaced
  // and not kept or appended to.
  ASSERT_TRUE(writeFirstLoginRecord({WindowEnding::closedFromSummary, "2027-01-04T03:08:00.000Z"}));
  const auto record = readFirstLoginRecord();
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->ending, WindowEnding::closedFromSummary);
  EXPECT_EQ(std::filesystem::status(base / "brelm-printers/first-login").permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  // The name must be free, or create_symlink throws.
  std::filesystem::remove(base / "brelm-printers/first-login");
  // The link's target holds a well-formed record, so reading nothing can only come from refusing
  // the link, not from its content.
  std::ofstream(base / "elsewhere") << "quit 2027-01-04T03:07:00.000Z\n";
  std::filesystem::create_symlink(base / "elsewhere", base / "brelm-printers/first-login");
  EXPECT_EQ(readFirstLoginRecord(), std::nullopt);
  if (before.empty()) {
    ::unsetenv("XDG_STATE_HOME");
  } else {
    ::setenv("XDG_STATE_HOME", before.c_str(), 1);
  }
  std::filesystem::remove_all(base);
}

}  // namespace
}  // namespace host
