/*
 * Opens plug-in bundles and looks up localized text in them. A Bundle is first made in atPath,
 * after the manifest has parsed and both its names have passed a check; containingAddress works
 * its way from loaded code up to a folder and then ends in atPath as well. The path methods only
 * join the kept names to the root, without asking the disk whether the result exists.
 * localizedString turns the environment into an ordered list of names and tries one strings file
 * after another until a table holds the key.
 */
#include "host/contract/bundle.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "host/contract/strings_table.h"

namespace host {
namespace {

constexpr std::string_view kDevelopmentLocalization = "en";
constexpr std::string_view kDefaultTable = "Localizable";
// Nobody prefers more languages than this; a longer LANGUAGE would only cost time on every
// lookup (each name is a table to try).
constexpr std::size_t kMaxLanguageNames = 32;

std::optional<std::string> readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  // For an empty file this sets the failure flag of `text`, which is not looked at, so the result
  // is an empty string rather than nothing.
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return std::move(text).str();
}

bool isLetters(std::string_view text, std::size_t min, std::size_t max, bool digits) {
  return text.size() >= min && text.size() <= max &&
         std::all_of(text.begin(), text.end(), [&](unsigned char c) {
           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                  (digits && c >= '0' && c <= '9');
         });
}

// language[_REGION][.codeset][@modifier] as language_REGION and language, or nothing for "C",
// "POSIX" and anything else that is no language name. Only letters and digits pass, so that
// no setting can lead outside the bundle's resources.
void addLocaleName(std::string_view name, std::vector<std::string>& order) {
  name = name.substr(0, name.find_first_of(".@"));
  const auto separator = name.find('_');
  const auto language = name.substr(0, separator);
  // One letter is too few and five are too many, so "C" and "POSIX" drop out here without being
  // named, as does an empty entry.
  if (!isLetters(language, 2, 3, false)) return;
  const auto add = [&](std::string_view localization) {
    if (std::find(order.begin(), order.end(), localization) == order.end()) {
      order.emplace_back(localization);
    }
  };
  if (separator != std::string_view::npos) {
    // Digits let es_419 through. A bad region drops the whole entry: "de_DE/.." adds neither de_DE
    // nor de.
    if (!isLetters(name.substr(separator + 1), 2, 3, true)) return;
    add(name);
  }
  add(language);
}

std::string_view environment(const char* name) {
  const char* value = std::getenv(name);
  // Unset and empty look alike to the callers. The view points into the environment itself, so it
  // must not be kept across a setenv or unsetenv.
  return value ? value : "";
}

// A plain file name: the bundle's manifest may not point outside its own folders.
bool isPlainFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

}  // namespace

std::vector<std::string> localizationOrder(const LocaleSettings& locale,
                                           std::string_view developmentLocalization) {
  std::vector<std::string> order;
  std::size_t names = 0;
  for (auto rest = locale.language; !rest.empty() && names < kMaxLanguageNames; ++names) {
    const auto colon = rest.find(':');
    addLocaleName(rest.substr(0, colon), order);
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
  }
  for (const auto messages : {locale.lcAll, locale.lcMessages, locale.lang}) {
    if (messages.empty()) continue;
    addLocaleName(messages, order);
    // The first non-empty setting decides even if it gives no name: with LC_ALL=C and LANG=fr_FR,
    // French is not added.
    break;
  }
  addLocaleName(developmentLocalization, order);
  return order;
}

std::optional<Bundle> Bundle::atPath(const std::filesystem::path& root) {
  const auto info = readFile(root / "Contents" / "Info.json");
  if (!info) return std::nullopt;
  // With exceptions off, malformed JSON yields a discarded value, which is no object and so fails
  // the next check.
  const auto manifest = nlohmann::json::parse(*info, nullptr, false);
  if (!manifest.is_object()) return std::nullopt;
  const auto executable = manifest.find("executable");
  const auto mainView = manifest.find("mainView");
  if (executable == manifest.end() || !executable->is_string() || mainView == manifest.end() ||
      !mainView->is_string()) {
    return std::nullopt;
  }
  auto executableName = executable->get<std::string>();
  auto mainViewName = mainView->get<std::string>();
  if (!isPlainFileName(executableName) || !isPlainFileName(mainViewName)) return std::nullopt;
  return Bundle(root, std::move(executableName), std::move(mainViewName));
}

std::optional<Bundle> Bundle::containingAddress(const void* address) {
  Dl_info info{};
  if (dladdr(address, &info) == 0 || info.dli_fname == nullptr) return std::nullopt;
  std::error_code error;
  // Symbolic links are resolved first, so the folder names tested below are those where the
  // library file really lies.
  const auto library = std::filesystem::canonical(info.dli_fname, error);
  if (error) return std::nullopt;
  const auto codeFolder = library.parent_path();
  const auto contents = codeFolder.parent_path();
  if (codeFolder.filename() != "Linux" || contents.filename() != "Contents") return std::nullopt;
  // From /p/A.bundle/Contents/Linux/a.so this opens /p/A.bundle.
  return atPath(contents.parent_path());
}

std::filesystem::path Bundle::executablePath() const {
  return root_ / "Contents" / "Linux" / executable_;
}

std::filesystem::path Bundle::resourcePath() const { return root_ / "Contents" / "Resources"; }

std::filesystem::path Bundle::mainViewPath() const {
  return resourcePath() / (mainView_ + ".view.json");
}

std::string Bundle::localizedString(std::string_view key, std::string_view value,
                                    std::string_view table) const {
  const std::string fileName = std::string(table.empty() ? kDefaultTable : table) + ".strings";
  const LocaleSettings locale{environment("LANGUAGE"), environment("LC_ALL"),
                              environment("LC_MESSAGES"), environment("LANG")};
  for (const auto& localization : localizationOrder(locale, kDevelopmentLocalization)) {
    const auto text = readFile(resourcePath() / (localization + ".lproj") / fileName);
    if (!text) continue;
    const auto entries = parseStringsTable(*text);
    if (!entries) continue;
    const auto found = entries->find(key);
    // A table without the key does not end the search, so a partly translated one falls through
    // key by key.
    if (found != entries->end()) return found->second;
  }
  return std::string(value.empty() ? key : value);
}

}  // namespace host
