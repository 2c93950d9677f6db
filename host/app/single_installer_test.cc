/*
 * Runs pairs of installers inside one process against a temporary folder, with a plain file in
 * place of the bus's socket. One test expects the second of a pair to be refused until the first
 * is destroyed; the other expects both to run where the constructor takes no lock.
 */
#include "host/app/single_installer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace host {
namespace {

class SingleInstallerTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/single-installer-test-XXXXXX";
    // mkdtemp writes the final name over the X's, so the pattern must be a writable array.
    folder_ = ::mkdtemp(pattern);
    bus_ = "unix:path=" + (folder_ / "bus").string();
    std::ofstream(folder_ / "bus") << "";  // stands for the bus's socket
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::filesystem::path folder_;
  std::string bus_;
};

TEST_F(SingleInstallerTest, TheSecondInstallerOfASessionIsToldAnotherRuns) {
  // The optional lets the test destroy this installer early, with reset().
  std::optional<SingleInstaller> first(std::in_place, folder_.c_str(), bus_.c_str());
  EXPECT_TRUE(first->isTheOnlyOne());
  {
    // Two objects in one process do contend: flock belongs to the open file, and each constructor
    // opens its own.
    const SingleInstaller second(folder_.c_str(), bus_.c_str());
    EXPECT_FALSE(second.isTheOnlyOne());
  }
  // Another session's installer, with a bus of its own.
  const std::string otherBus = bus_ + ",guid=0123";
  // The socket path ends at the comma, so the bus is found, but the hash covers the guid as well
  // and names another lock file.
  EXPECT_TRUE(SingleInstaller(folder_.c_str(), otherBus.c_str()).isTheOnlyOne());
  first.reset();
  EXPECT_TRUE(SingleInstaller(folder_.c_str(), bus_.c_str()).isTheOnlyOne())
      << "the lock goes with the installer that held it";
}

// Where no keychain can be reached, or the lock could be held by somebody else, there is none:
// every installer runs.
TEST_F(SingleInstallerTest, NoLockWhereThereIsNothingToGuardOrNoPrivateFolder) {
  const std::string missingBus = "unix:path=" + (folder_ / "no-bus").string();
  const auto shared = folder_ / "shared";
  std::filesystem::create_directory(shared);
  ::chmod(shared.c_str(), 0777);
  const struct {
    const char* name;
    const char* folder;
    const char* bus;
  } cases[] = {
      {"no runtime folder", nullptr, bus_.c_str()},
      {"a relative folder", "relative", bus_.c_str()},
      {"a folder others may write in", shared.c_str(), bus_.c_str()},
      {"no bus", folder_.c_str(), nullptr},
      {"an empty bus address", folder_.c_str(), ""},
      {"a bus whose socket is not there", folder_.c_str(), missingBus.c_str()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SingleInstaller first(c.folder, c.bus);
    // Both live at once, so a lock taken by the first would show here.
    const SingleInstaller second(c.folder, c.bus);
    EXPECT_TRUE(first.isTheOnlyOne());
    EXPECT_TRUE(second.isTheOnlyOne());
  }
  EXPECT_TRUE(std::filesystem::is_empty(shared)) << "no lock file where others may write";
}

}  // namespace
}  // namespace host
