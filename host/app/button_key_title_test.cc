// The step buttons' titles mark the key table's letter whatever the translation marked.
#include "host/app/button_key_title.h"

#include <gtest/gtest.h>

#include "host/app/translation.h"
#include "support/ascii_case.h"

namespace host {
namespace {

TEST(ButtonKeyTitle, MarksTheTablesLetterInEveryTitle) {
  struct Case {
    const char* title;
    KeyEffect button;
    const char* shown;
  };
  const Case cases[] = {
      {"&Continue", KeyEffect::continueButton, "&Continue"},
      {"&Go Back", KeyEffect::backButton, "&Go Back"},
      {"C&lose", KeyEffect::closeButton, "C&lose"},
      // The translation's letter gives way to the table's, where the title has it...
      {"&Continuer", KeyEffect::continueButton, "&Continuer"},
      {"&Schlie\u00DFen", KeyEffect::closeButton, "Sch&lie\u00DFen"},
      {"Fin&ir", KeyEffect::closeButton, "Finir (&L)"},
      // ... and is put after it where it has not.
      {"&Retour", KeyEffect::backButton, "Retour (&G)"},
      {"&Weiter", KeyEffect::continueButton, "Weiter (&C)"},
      {"&Zur\u00FCck", KeyEffect::backButton, "Zur\u00FCck (&G)"},
      {"&Fermer", KeyEffect::closeButton, "Fermer (&L)"},
      // A title with no mark, one in upper case, a literal ampersand, a letter only after a
      // multi-byte character.
      {"Go", KeyEffect::backButton, "&Go"},
      {"GO", KeyEffect::backButton, "&GO"},
      {"Back && &Go", KeyEffect::backButton, "Back && &Go"},
      {"&&Go", KeyEffect::backButton, "&&&Go"},
      {"\u00C9g&al", KeyEffect::backButton, "\u00C9&gal"},
      {"", KeyEffect::continueButton, " (&C)"},
      {"&", KeyEffect::continueButton, " (&C)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(buttonTitleWithKey(c.title, c.button), c.shown) << c.title;
  }
}

// In every catalogue the buttons' letters are the table's, not the translators'.
TEST(ButtonKeyTitle, EveryLanguageKeepsTheTablesLetters) {
  struct RestoredLanguage {
    std::string before = getenv("LANGUAGE") != nullptr ? getenv("LANGUAGE") : "";
    ~RestoredLanguage() {
      setenv("LANGUAGE", before.c_str(), 1);
      loadTranslations(BUILT_LOCALE_DIR);
    }
  } restored;
  const std::pair<const char*, KeyEffect> buttons[] = {{"&Continue", KeyEffect::continueButton},
                                                       {"&Go Back", KeyEffect::backButton},
                                                       {"C&lose", KeyEffect::closeButton}};
  for (const char* language : {"en", "fr", "de"}) {
    setenv("LANGUAGE", language, 1);
    loadTranslations(BUILT_LOCALE_DIR);
    for (const auto& [title, button] : buttons) {
      const auto shown = buttonTitleWithKey(translated(title), button);
      const auto mark = shown.find('&');
      ASSERT_NE(mark, std::string::npos) << language << ": " << shown;
      EXPECT_EQ(shown.find('&', mark + 1), std::string::npos) << language << ": " << shown;
      EXPECT_EQ(support::asciiLower(shown[mark + 1]), support::asciiLower(buttonKeyLetter(button)))
          << language << ": " << shown;
    }
  }
}

}  // namespace
}  // namespace host
