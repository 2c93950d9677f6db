#include "host/app/button_key_title.h"

#include <stdexcept>

#include "support/ascii_case.h"

namespace host {

char buttonKeyLetter(KeyEffect effect) {
  constexpr std::string_view kAlt = "Alt+";
  for (const auto& row : keyTable()) {
    const std::string_view keys = row.keys;
    if (row.effect == effect && keys.size() == kAlt.size() + 1 && keys.starts_with(kAlt)) {
      return keys.back();
    }
  }
  throw std::logic_error("the key table gives that button no Alt key");
}

std::string buttonTitleWithKey(std::string_view translatedTitle, KeyEffect effect) {
  const char letter = buttonKeyLetter(effect);
  std::string plain;
  for (std::size_t i = 0; i < translatedTitle.size(); ++i) {
    if (translatedTitle[i] != '&') {
      plain += translatedTitle[i];
    } else if (i + 1 < translatedTitle.size() && translatedTitle[i + 1] == '&') {
      plain += "&&";
      ++i;
    }
  }
  for (std::size_t i = 0; i < plain.size(); ++i) {
    if (plain[i] == '&') {
      ++i;  // the second of "&&"
      continue;
    }
    // Bytes of multi-byte characters are all above 0x7F: only the letter itself matches, in
    // either case and whatever the locale.
    if (support::asciiLower(plain[i]) == support::asciiLower(letter)) {
      return plain.insert(i, 1, '&');
    }
  }
  return plain + " (&" + letter + ")";
}

}  // namespace host
