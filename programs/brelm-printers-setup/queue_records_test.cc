#include "programs/brelm-printers-setup/queue_records.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace printers_setup {
namespace {

class QueueRecords : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/queue-records.XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder_ = pattern;
    file_ = folder_ + "/state/queues";
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::string folder_;
  std::string file_;
};

TEST_F(QueueRecords, WhatIsWrittenIsReadBackAndNothingRecordedRemovesTheFile) {
  auto missing = readRecords(file_);
  ASSERT_TRUE(std::holds_alternative<std::vector<RecordedQueue>>(missing));
  EXPECT_TRUE(std::get<std::vector<RecordedQueue>>(missing).empty());

  auto lock = RecordLock::take(file_);
  ASSERT_TRUE(std::holds_alternative<RecordLock>(lock)) << std::get<std::string>(lock);
  struct stat folder {};
  ASSERT_EQ(::stat((folder_ + "/state").c_str(), &folder), 0);
  EXPECT_EQ(folder.st_mode & 07777, 0755u);

  const std::vector<RecordedQueue> queues = {
      {"office-colour", "ipps://203.0.113.7:631/ipp/print/colour"},
      {"caf\xC3\xA9 [2]", "ipps://203.0.113.7:631/p=q"}};
  ASSERT_EQ(writeRecords(file_, queues), std::nullopt);
  auto read = readRecords(file_);
  ASSERT_TRUE(std::holds_alternative<std::vector<RecordedQueue>>(read));
  const auto& back = std::get<std::vector<RecordedQueue>>(read);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[1].name, "caf\xC3\xA9 [2]");
  EXPECT_EQ(back[1].deviceUri, "ipps://203.0.113.7:631/p=q");
  EXPECT_FALSE(std::filesystem::exists(file_ + ".new"));

  ASSERT_EQ(writeRecords(file_, {}), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(file_));
  EXPECT_EQ(writeRecords(file_, {}), std::nullopt);
}

TEST_F(QueueRecords, ARecordThatIsNotOursIsRefusedNotGuessedAt) {
  std::filesystem::create_directories(folder_ + "/state");
  for (const std::string text : {"no tab here\n", "\tipps://x/p\n", "name\t\n"}) {
    std::ofstream(file_, std::ios::trunc) << text;
    auto read = readRecords(file_);
    ASSERT_TRUE(std::holds_alternative<std::string>(read)) << text;
    EXPECT_NE(std::get<std::string>(read).find("not NAME<TAB>DEVICE-URI"), std::string::npos);
  }
}

TEST_F(QueueRecords, AFolderThatCannotBeWrittenIsSaid) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes anywhere";
  std::filesystem::create_directories(folder_ + "/state");
  ::chmod((folder_ + "/state").c_str(), 0555);
  const auto why = writeRecords(file_, {{"q", "ipps://x/p"}});
  ASSERT_TRUE(why);
  EXPECT_NE(why->find("cannot be written"), std::string::npos) << *why;
}

}  // namespace
}  // namespace printers_setup
