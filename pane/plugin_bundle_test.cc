// The built bundle as the host loads it: its factory, its view and its title.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "host/app/plugin_loader.h"
#include "testing/fakes/recording_pane_host.h"

namespace {

namespace fs = std::filesystem;

// A copy of the built bundle in a folder of its own, with its strings table replaced.
class BundleCopy {
 public:
  // Without a value the copy has no strings table at all; an empty string instead leaves an empty
  // file there. The built bundle itself is never changed.
  explicit BundleCopy(const std::optional<std::string>& strings) {
    char pattern[] = "/tmp/pane-bundle-XXXXXX";
    root_ = mkdtemp(pattern);
    path_ = root_ / "Copy.bundle";
    fs::copy(BUILT_BUNDLE, path_, fs::copy_options::recursive);
    const auto table = path_ / "Contents/Resources/en.lproj/Localizable.strings";
    fs::remove(table);
    if (strings) std::ofstream(table) << *strings;
  }
  ~BundleCopy() { fs::remove_all(root_); }
  const fs::path& path() const { return path_; }

 private:
  fs::path root_;
  fs::path path_;
};

TEST(PluginBundle, LoadsWithItsViewAndTitle) {
  fakes::RecordingPaneHost host;
  const auto plugin = host::loadPlugin(BUILT_BUNDLE, host);
  EXPECT_EQ(plugin.pane->title(), "BRELM Account");
  for (const char* id : {"login", "password", "status", "needHelp", "info"}) {
    EXPECT_NE(plugin.view.view->find(id), nullptr) << id;
  }
}

// LANGUAGE is a colon-separated list in order of preference. "de_AT:fr" gives German, as the
// region falls away and the first match wins; "it:de" passes over Italian to German; "it" alone
// ends at the English title.
TEST(PluginBundle, TitleFollowsTheUsersLanguage) {
  struct Case {
    const char* language;
    const char* title;
  };
  const Case cases[] = {
      {"fr", "Compte BRELM"},   {"fr_BE", "Compte BRELM"},  {"de_AT:fr", "BRELM-Konto"},
      {"it:de", "BRELM-Konto"}, {"en_GB", "BRELM Account"}, {"it", "BRELM Account"},
  };
  const char* saved = getenv("LANGUAGE");
  // Copied before the loop because setenv may invalidate the pointer from getenv. The pointer then
  // only tells whether the variable was set, so an unset one is not restored as empty.
  const std::string before = saved ? saved : "";
  for (const auto& c : cases) {
    setenv("LANGUAGE", c.language, 1);
    fakes::RecordingPaneHost host;
    EXPECT_EQ(host::loadPlugin(BUILT_BUNDLE, host).pane->title(), c.title) << c.language;
  }
  if (saved) {
    setenv("LANGUAGE", before.c_str(), 1);
  } else {
    unsetenv("LANGUAGE");
  }
}

TEST(PluginBundle, TitleComesFromTheBundleHoldingThePanesCodeWhateverTheWorkingFolder) {
  struct Case {
    std::optional<std::string> strings;
    const char* title;
  };
  // The first table checks that a comment is skipped and escaped quotes are decoded. A missing
  // key, an unreadable table and an absent one each give the key itself as the title.
  const Case cases[] = {
      {"/* moved */ \"PaneTitle\" = \"Compte \\\"BRELM\\\"\";", "Compte \"BRELM\""},
      {"\"OtherKey\" = \"x\";", "PaneTitle"},
      {"not a strings table", "PaneTitle"},
      {std::nullopt, "PaneTitle"},
  };
  const auto cwd = fs::current_path();
  for (const auto& c : cases) {
    BundleCopy copy(c.strings);
    // Moves away from the bundle, so a table looked up relative to the working folder would not be
    // found.
    fs::current_path("/");
    fakes::RecordingPaneHost host;
    const auto plugin = host::loadPlugin(copy.path(), host);
    EXPECT_EQ(plugin.pane->title(), c.title);
    fs::current_path(cwd);
  }
}

TEST(PluginBundle, RefusesFoldersThatAreNotPaneBundles) {
  fakes::RecordingPaneHost host;
  EXPECT_THROW(host::loadPlugin("/nonexistent.bundle", host), host::PluginLoadError);
  // The copy lacks only its view description, so the error must come from loading the view and has
  // a type of its own.
  BundleCopy copy("");
  fs::remove(copy.path() / "Contents/Resources/MyInstallerPane.view.json");
  EXPECT_THROW(host::loadPlugin(copy.path(), host), host::ViewLoadError);
}

}  // namespace
