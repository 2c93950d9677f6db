#include "host/app/translation.h"

#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <vector>

#include "host/app/message_catalogue.h"
#include "host/contract/bundle.h"
#include "support/program_folder.h"

namespace host {
namespace {

constexpr const char* kDomain = "installer-host";

std::string_view environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::optional<std::string> readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return std::move(bytes).str();
}

// The English interface is the texts themselves: English, or a regional English, ends the search.
bool isEnglish(std::string_view localization) {
  return localization == "en" || localization.starts_with("en_");
}

std::unique_ptr<MessageCatalogue> catalogueFor(const std::filesystem::path& localeFolder) {
  // Never a folder relative to the working directory.
  if (!localeFolder.is_absolute()) return nullptr;
  const LocaleSettings locale{environment("LANGUAGE"), environment("LC_ALL"),
                              environment("LC_MESSAGES"), environment("LANG")};
  for (const auto& localization : localizationOrder(locale, "en")) {
    if (isEnglish(localization)) break;
    const auto bytes =
        readFile(localeFolder / localization / "LC_MESSAGES" / (std::string(kDomain) + ".mo"));
    if (!bytes) continue;
    if (auto catalogue = MessageCatalogue::parse(*bytes)) {
      return std::make_unique<MessageCatalogue>(std::move(*catalogue));
    }
  }
  return nullptr;
}

// The folder the build gives relative to the program's own (the build tree mirrors the installed
// layout).
std::filesystem::path installedLocaleFolder() {
  const auto folder = support::programFolder();
  if (!folder) return {};
  return (*folder / INSTALLER_HOST_LOCALE_DIR).lexically_normal();
}

struct Translations {
  std::mutex mutex;
  bool loaded = false;
  const MessageCatalogue* current = nullptr;
  // Every catalogue loaded stays: the texts handed out point into them.
  std::vector<std::unique_ptr<MessageCatalogue>> kept;

  void load(const std::filesystem::path& localeFolder) {
    auto catalogue = catalogueFor(localeFolder);
    current = catalogue.get();
    if (catalogue) kept.push_back(std::move(catalogue));
    loaded = true;
  }
};

Translations& translations() {
  static Translations instance;
  return instance;
}

}  // namespace

const char* translated(const char* english) {
  auto& state = translations();
  const std::lock_guard lock(state.mutex);
  if (!state.loaded) state.load(installedLocaleFolder());
  if (state.current == nullptr) return english;
  const char* found = state.current->find(english);
  return found != nullptr ? found : english;
}

void loadTranslations(const std::filesystem::path& localeFolder) {
  auto& state = translations();
  const std::lock_guard lock(state.mutex);
  state.load(localeFolder);
}

std::string filledIn(std::string_view pattern, std::initializer_list<std::string_view> values) {
  std::string text;
  for (std::size_t i = 0; i < pattern.size();) {
    // "{N}" with N from 1 to 9 and a value for it; anything else stays as it is.
    if (pattern[i] == '{' && i + 2 < pattern.size() && pattern[i + 2] == '}' &&
        pattern[i + 1] >= '1' && pattern[i + 1] <= '9' &&
        std::size_t(pattern[i + 1] - '1') < values.size()) {
      text += *(values.begin() + (pattern[i + 1] - '1'));
      i += 3;
    } else {
      text += pattern[i++];
    }
  }
  return text;
}

}  // namespace host
