#include "host/app/translation.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <string>

namespace host {
namespace {

// The build's own catalogues (host/app/po), loaded under a language environment the test sets.
class Translation : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kNames) {
      if (const char* value = getenv(name)) saved_[name] = value;
      unsetenv(name);
    }
  }
  void TearDown() override {
    for (const char* name : kNames) unsetenv(name);
    for (const auto& [name, value] : saved_) setenv(name.c_str(), value.c_str(), 1);
    loadTranslations(BUILT_LOCALE_DIR);
  }

  static constexpr const char* kNames[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
  std::map<std::string, std::string> saved_;
};

TEST_F(Translation, FollowsThePaneTitlesOrderOfLanguages) {
  struct Case {
    const char* language;
    const char* lcAll;
    const char* lang;
    const char* continueTitle;
  };
  const Case cases[] = {
      {"fr", nullptr, nullptr, "&Continuer"},
      {"de", nullptr, nullptr, "&Weiter"},
      {nullptr, nullptr, "de_DE.UTF-8", "&Weiter"},
      {"fr_CA", nullptr, nullptr, "&Continuer"},
      // The first language with a catalogue.
      {"es:it:de_AT:fr", nullptr, nullptr, "&Weiter"},
      // LANGUAGE before the locale, as for the pane's title.
      {"fr", nullptr, "de_DE.UTF-8", "&Continuer"},
      {nullptr, "fr_FR.UTF-8", "de_DE.UTF-8", "&Continuer"},
      // LANGUAGE counts under the C locale too (gettext itself would ignore it there).
      {"de", "C", nullptr, "&Weiter"},
      {"de", nullptr, "C.UTF-8", "&Weiter"},
      // English first, English it is; nothing known: English.
      {"en:fr", nullptr, nullptr, "&Continue"},
      {"en_GB:de", nullptr, nullptr, "&Continue"},
      {"xx:es", nullptr, nullptr, "&Continue"},
      {nullptr, nullptr, "pt_BR.UTF-8", "&Continue"},
      {nullptr, "C", "fr_FR.UTF-8", "&Continue"},
      {nullptr, nullptr, nullptr, "&Continue"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.language ? c.language : "-") + " " + (c.lcAll ? c.lcAll : "-") +
                 " " + (c.lang ? c.lang : "-"));
    for (const char* name : kNames) unsetenv(name);
    if (c.language) setenv("LANGUAGE", c.language, 1);
    if (c.lcAll) setenv("LC_ALL", c.lcAll, 1);
    if (c.lang) setenv("LANG", c.lang, 1);
    loadTranslations(BUILT_LOCALE_DIR);
    EXPECT_STREQ(translated("&Continue"), c.continueTitle);
  }
}

TEST_F(Translation, UntranslatedTextsAndMissingCataloguesGiveTheEnglishText) {
  setenv("LANGUAGE", "fr", 1);
  loadTranslations(BUILT_LOCALE_DIR);
  EXPECT_STREQ(translated("Quit the installer?"), "Quitter l'installation ?");
  EXPECT_STREQ(translated("no such text in the catalogue"), "no such text in the catalogue");
  loadTranslations("/nonexistent/locale");
  EXPECT_STREQ(translated("Quit the installer?"), "Quit the installer?");
  // A relative folder is not looked in, whatever the working directory holds.
  const auto here = std::filesystem::current_path();
  std::filesystem::current_path(std::filesystem::path(BUILT_LOCALE_DIR).parent_path());
  loadTranslations("locale");
  std::filesystem::current_path(here);
  EXPECT_STREQ(translated("Quit the installer?"), "Quit the installer?");
}

TEST(FilledIn, PutsEachValueWhereItsNumberStands) {
  struct Case {
    const char* pattern;
    std::string text;
  };
  const Case cases[] = {
      {"at least {1} x {2}; this one is {3} x {4}", "at least a x bb; this one is  x \xC3\xA9"},
      {"{2} before {1}", "bb before a"},
      {"{1}{1}", "aa"},
      // No value for it, or no number: left as written.
      {"{9} {0} {x} {} {1", "{9} {0} {x} {} {1"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(filledIn(c.pattern, {"a", "bb", "", "\xC3\xA9"}), c.text) << c.pattern;
  }
}

}  // namespace
}  // namespace host
