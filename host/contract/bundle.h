// A plug-in bundle: a folder holding a pane's shared library and its resources.
//
//   NAME.bundle/Contents/Info.json                    what to load: {"executable", "mainView"}
//   NAME.bundle/Contents/Linux/EXECUTABLE             the shared library
//   NAME.bundle/Contents/Resources/VIEW.view.json     the view description
//   NAME.bundle/Contents/Resources/en.lproj/TABLE.strings   localized strings tables
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace host {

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

  // The text for the key in the development region's table (default "Localizable"), read anew
  // on each call. A missing key gives `value` when it is non-empty, otherwise the key itself.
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
