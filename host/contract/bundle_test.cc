/*
 * Checks the order in which localizations are tried and the text a lookup then gives. The order
 * tests pass hand-made settings to localizationOrder and touch neither the environment nor the
 * disk. The lookup tests run on a fixture that writes a small bundle into a temporary folder,
 * clears the four locale variables and restores them at the end. Those tests change the
 * environment of the whole process, so no other thread may read it meanwhile.
 */
#include "host/contract/bundle.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <map>

namespace host {
namespace {

namespace fs = std::filesystem;

TEST(LocalizationOrder, PrefersTheUsersLanguagesThenTheDevelopmentOne) {
  struct Case {
    LocaleSettings locale;
    std::vector<std::string> order;
  };
  // Settings a row leaves out stay empty. The row with a NUL gives its length, as the view would
  // otherwise end at the NUL and read as a plain "fr". The "fran" literal is split because the hex
  // escape would take the following "a" as one more digit.
  const Case cases[] = {
      {{}, {"en"}},
      {{.lang = "fr_FR.UTF-8"}, {"fr_FR", "fr", "en"}},
      {{.lang = "de_CH.ISO-8859-1@euro"}, {"de_CH", "de", "en"}},
      {{.lang = "de"}, {"de", "en"}},
      {{.language = "de_CH:fr", .lang = "en_US.UTF-8"}, {"de_CH", "de", "fr", "en_US", "en"}},
      {{.language = "es_419:pt_BR:de_AT:fr_CA:it", .lang = "C.UTF-8"},
       {"es_419", "es", "pt_BR", "pt", "de_AT", "de", "fr_CA", "fr", "it", "en"}},
      // The messages locale is the first of these that is set, as for every program.
      {{.lcAll = "de_DE.UTF-8", .lcMessages = "fr_FR", .lang = "it_IT"}, {"de_DE", "de", "en"}},
      {{.lcMessages = "fr_FR", .lang = "it_IT"}, {"fr_FR", "fr", "en"}},
      {{.lang = "en_GB.UTF-8"}, {"en_GB", "en"}},
      {{.language = "fr:fr_FR:fr", .lang = "fr_FR.UTF-8"}, {"fr", "fr_FR", "en"}},
      {{.lcAll = "C", .lang = "fr_FR"}, {"en"}},
      {{.lang = "POSIX"}, {"en"}},
      {{.language = "::fr::", .lang = "C.UTF-8"}, {"fr", "en"}},
      // Nothing but a language name reaches a file name.
      {{.language = "../../etc:fr_../x:f/r:de_DE/..:nl", .lang = "./de"}, {"nl", "en"}},
      {{.language = std::string_view("fr\0de", 5)}, {"en"}},
      {{.language = "fran\xC3\xA7"
                    "ais:toolonglanguage_FR:de"},
       {"de", "en"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::vector<std::string_view>{
        c.locale.language, c.locale.lcAll, c.locale.lcMessages, c.locale.lang}));
    EXPECT_EQ(localizationOrder(c.locale, "en"), c.order);
  }
}

// Two-letter names "aa", "ab", ... : `count` distinct languages no table has.
std::string unknownLanguages(int count) {
  std::string list;
  for (int i = 0; i < count; ++i) {
    // Counts in base 26: 0 gives "aa", 25 "az", 26 "ba" and 31 "bf". With the 32 names used at
    // most here, the list stops well short of de, en and fr, which the tests look for.
    list += std::string(list.empty() ? "" : ":") + char('a' + i / 26) + char('a' + i % 26);
  }
  return list;
}

TEST(LocalizationOrder, ReadsTheFirst32NamesOfLanguageOnly) {
  struct Case {
    std::string language;
    std::vector<std::string> tail;  // what follows the unknown names
  };
  const Case cases[] = {
      // 31 names, then fr as the 32nd: taken.
      {unknownLanguages(31) + ":fr", {"bd", "be", "fr", "de_DE", "de", "en"}},
      // fr as the 33rd name: not read, nor anything after it.
      {unknownLanguages(32) + ":fr:nl", {"be", "bf", "de_DE", "de", "en"}},
      // Empty names count as names.
      {std::string(32, ':') + "fr", {"de_DE", "de", "en"}},
      {std::string(31, ':') + "fr", {"fr", "de_DE", "de", "en"}},
  };
  for (const auto& c : cases) {
    // The lists differ at their ends, so the last eight characters tell the rows apart; each list
    // is longer than that.
    SCOPED_TRACE(c.language.substr(c.language.size() - 8));
    const auto order = localizationOrder({.language = c.language, .lang = "de_DE"}, "en");
    // This has to stop the test: with a shorter order, the subtraction below would step back past
    // its beginning.
    ASSERT_GE(order.size(), c.tail.size());
    EXPECT_EQ(std::vector<std::string>(order.end() - std::ptrdiff_t(c.tail.size()), order.end()),
              c.tail);
  }
  // A list of 128 KiB: 32 names and the rest unread.
  std::string huge = unknownLanguages(32);
  while (huge.size() < 128 * 1024) huge += ":fr_FR:de";
  const auto order = localizationOrder({.language = huge}, "en");
  // Each two-letter name without a region adds one entry, so 32 of them and en make 33.
  EXPECT_EQ(order.size(), 33u);
  EXPECT_EQ(order.back(), "en");
  EXPECT_EQ(order[31], "bf");
}

// A bundle of strings tables only, looked up under a locale the test sets.
class LocalizedStrings : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/bundle-strings-XXXXXX";
    // mkdtemp writes the folder's name over the X's, which is why the pattern is a writable array.
    root_ = mkdtemp(pattern);
    fs::create_directories(root_ / "Contents");
    // atPath wants both names in the manifest but does not look for the files, so neither x.so nor
    // the view is created. The temporary stream closes at the end of the statement, which puts the
    // text on disk before any lookup.
    std::ofstream(root_ / "Contents/Info.json") << R"({"executable":"x.so","mainView":"V"})";
    table("en", R"("PaneTitle" = "BRELM Account"; "Other" = "Only in English, long text";)");
    table("fr", R"("PaneTitle" = "Compte BRELM \u2014 accès";)");
    // The text itself holds a parenthesis followed by a quote, which would end a raw string
    // without the extra "t" delimiter.
    table("de_CH", R"t("PaneTitle" = "BRELM-Konto (Schweiz)";)t");
    table("it", "not a strings table");
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
      // The value is copied before unsetenv can invalidate the pointer. A variable that was unset
      // gets no entry and so stays unset after the test.
      if (const char* value = getenv(name)) saved_[name] = value;
      unsetenv(name);
    }
  }
  void TearDown() override {
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) unsetenv(name);
    for (const auto& [name, value] : saved_) setenv(name.c_str(), value.c_str(), 1);
    fs::remove_all(root_);
  }

  void table(const std::string& localization, const std::string& text) {
    const auto folder = root_ / "Contents/Resources" / (localization + ".lproj");
    fs::create_directories(folder);
    std::ofstream(folder / "Localizable.strings") << text;
  }

  // A null language or lang leaves that variable as it is rather than clearing it, so a caller
  // with several lookups must unset them in between.
  std::string lookUp(const char* language, const char* lang, std::string_view key) {
    if (language) setenv("LANGUAGE", language, 1);
    if (lang) setenv("LANG", lang, 1);
    const auto bundle = Bundle::atPath(root_);
    EXPECT_TRUE(bundle.has_value());
    return bundle ? bundle->localizedString(key) : "";
  }

  fs::path root_;
  std::map<std::string, std::string> saved_;
};

TEST_F(LocalizedStrings, TakesTheFirstLocalizationHoldingTheKey) {
  struct Case {
    const char* language;
    const char* lang;
    std::string_view key;
    std::string text;
  };
  const Case cases[] = {
      {nullptr, nullptr, "PaneTitle", "BRELM Account"},
      {nullptr, "fr_FR.UTF-8", "PaneTitle", "Compte BRELM \xE2\x80\x94 acc\xC3\xA8s"},
      {"de_CH", nullptr, "PaneTitle", "BRELM-Konto (Schweiz)"},
      // No table for the region nor for the language: the next preference.
      {"de_AT:fr", nullptr, "PaneTitle", "Compte BRELM \xE2\x80\x94 acc\xC3\xA8s"},
      {nullptr, "es_ES.UTF-8", "PaneTitle", "BRELM Account"},
      // A table that cannot be read counts as missing.
      {"it:fr", nullptr, "PaneTitle", "Compte BRELM \xE2\x80\x94 acc\xC3\xA8s"},
      // A key the preferred table lacks comes from the development localization.
      {nullptr, "fr_FR.UTF-8", "Other", "Only in English, long text"},
      {nullptr, "fr_FR.UTF-8", "Nowhere", "Nowhere"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.language ? c.language : "-") + " " + (c.lang ? c.lang : "-") + " " +
                 std::string(c.key));
    EXPECT_EQ(lookUp(c.language, c.lang, c.key), c.text);
    unsetenv("LANGUAGE");
    unsetenv("LANG");
  }
}

TEST_F(LocalizedStrings, ConsultsNoLanguageAfterThe32nd) {
  const auto fr = "Compte BRELM \xE2\x80\x94 acc\xC3\xA8s";
  EXPECT_EQ(lookUp((unknownLanguages(31) + ":fr").c_str(), nullptr, "PaneTitle"), fr);
  // With fr in 33rd place and LANG unset, only the development localization is left to answer.
  EXPECT_EQ(lookUp((unknownLanguages(32) + ":fr").c_str(), nullptr, "PaneTitle"), "BRELM Account");
  // The messages locale still comes after the 32 names.
  EXPECT_EQ(lookUp((unknownLanguages(32) + ":de_CH").c_str(), "fr_FR", "PaneTitle"), fr);
}

TEST_F(LocalizedStrings, WithoutTheDevelopmentTableGivesTheValueOrTheKey) {
  fs::remove_all(root_ / "Contents/Resources/en.lproj");
  const auto bundle = Bundle::atPath(root_);
  ASSERT_TRUE(bundle.has_value());
  EXPECT_EQ(bundle->localizedString("PaneTitle"), "PaneTitle");
  EXPECT_EQ(bundle->localizedString("PaneTitle", "Fallback title"), "Fallback title");
  // Set after the bundle was opened, yet it counts, as the environment is read at each lookup;
  // TearDown clears it again.
  setenv("LANGUAGE", "fr", 1);
  EXPECT_EQ(bundle->localizedString("PaneTitle"), "Compte BRELM \xE2\x80\x94 acc\xC3\xA8s");
}

}  // namespace
}  // namespace host
