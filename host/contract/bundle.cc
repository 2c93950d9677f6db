#include "host/contract/bundle.h"

#include <dlfcn.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "host/contract/strings_table.h"

namespace host {
namespace {

constexpr std::string_view kDevelopmentRegion = "en";
constexpr std::string_view kDefaultTable = "Localizable";

std::optional<std::string> readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return std::move(text).str();
}

// A plain file name: the bundle's manifest may not point outside its own folders.
bool isPlainFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

}  // namespace

std::optional<Bundle> Bundle::atPath(const std::filesystem::path& root) {
  const auto info = readFile(root / "Contents" / "Info.json");
  if (!info) return std::nullopt;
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
  const auto library = std::filesystem::canonical(info.dli_fname, error);
  if (error) return std::nullopt;
  const auto codeFolder = library.parent_path();
  const auto contents = codeFolder.parent_path();
  if (codeFolder.filename() != "Linux" || contents.filename() != "Contents") return std::nullopt;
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
  const std::string tableName(table.empty() ? kDefaultTable : table);
  const auto text = readFile(resourcePath() / (std::string(kDevelopmentRegion) + ".lproj") /
                             (tableName + ".strings"));
  if (text) {
    const auto entries = parseStringsTable(*text);
    if (entries) {
      const auto found = entries->find(key);
      if (found != entries->end()) return found->second;
    }
  }
  return std::string(value.empty() ? key : value);
}

}  // namespace host
