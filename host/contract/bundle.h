// A plug-in bundle: a folder holding a pane's shared library and its resources.
//
//   NAME.bundle/Contents/Info.json                    what to load: {"executable", "mainView"}
//   NAME.bundle/Contents/Linux/EXECUTABLE             the shared library
//   NAME.bundle/Contents/Resources/VIEW.view.json     the view description
//   NAME.bundle/Contents/Resources/LANG.lproj/TABLE.strings localized strings tables, LANG being
//                                                     en (the development one), fr, de_CH...
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// The user's language settings as the environment gives them; empty when unset.
struct LocaleSettings {
  std::string_view language = {};  // LANGUAGE: a colon-separated list of preferences
  std::string_view lcAll = {};
  std::string_view lcMessages = {};
  std::string_view lang = {};
};

// The localizations a string is looked up in, most preferred first: each of the first 32 entries
// of LANGUAGE (empty ones counted; the rest of a longer list is not read), then
// the messages locale (the first of LC_ALL, LC_MESSAGES and LANG that is set), each as
// language_REGION and then language alone, and last the development localization. Codesets and
// modifiers are dropped; "C", "POSIX" and malformed names are left out; no name comes twice.
std::vector<std::string> localizationOrder(const LocaleSettings& locale,
                                           std::string_view developmentLocalization);

class Bundle {
 public:
  // The bundle at that folder, or nothing when it has no readable Info.json naming its library.
  static std::optional<Bundle> atPath(const std::filesystem::path& root);

  // The bundle whose shared library holds the code at that address, found from the library's
  // own file, so that neither the host's folder nor the working directory plays a part.
  static std::optional<Bundle> containingAddress(const void* address);

  const std::filesystem::path& bundlePath() const { return root_; }
  std::filesystem::path executablePath() const;
  std::filesystem::path resourcePath() const;
  std::filesystem::path mainViewPath() const;

  // The text for the key in the table (default "Localizable") of the first localization of
  // localizationOrder() for the user's environment that has both the table and the key, read
  // anew on each call. Nowhere found, it is `value` when that is non-empty, else the key itself.
  std::string localizedString(std::string_view key, std::string_view value = {},
                              std::string_view table = {}) const;

 private:
  Bundle(std::filesystem::path root, std::string executable, std::string mainView)
      : root_(std::move(root)),
        executable_(std::move(executable)),
        mainView_(std::move(mainView)) {}

  std::filesystem::path root_;
  std::string executable_;
  std::string mainView_;
};

}  // namespace host
