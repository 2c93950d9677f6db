#include "testing/eight_bit_locale.h"

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "testing/program_run.h"

namespace testing_support {
namespace {

constexpr char kName[] = "tr_TR.ISO-8859-9";

}  // namespace

TurkishEightBitLocale::TurkishEightBitLocale() {
  const std::string localedef = findOnPath("localedef");
  if (localedef.empty()) {
    throw std::runtime_error(
        "localedef is not installed (the locales package: scripts/install-deps)");
  }
  std::string pattern =
      (std::filesystem::temp_directory_path() / "eight-bit-locale-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  folder_ = pattern;
  // 1 means warnings only, and the locale is made all the same.
  const ProgramResult made =
      runProgram(localedef, {"-i", "tr_TR", "-f", "ISO-8859-9", folder_ + "/" + kName});
  setenv("LOCPATH", folder_.c_str(), 1);
  if ((made.exitStatus != 0 && made.exitStatus != 1) || std::setlocale(LC_ALL, kName) == nullptr) {
    unsetenv("LOCPATH");
    std::filesystem::remove_all(folder_);
    throw std::runtime_error("making the locale " + std::string(kName) + " failed: " + made.err);
  }
  // The folding that the code under test must not follow. (AddressSanitizer's strncasecmp folds
  // ASCII alone, whatever the locale: the fault it stands for does not show in that build.)
  if (std::tolower(0xDD) != 'i' || std::tolower('I') != 0xFD) {
    std::setlocale(LC_ALL, "C");
    unsetenv("LOCPATH");
    std::filesystem::remove_all(folder_);
    throw std::runtime_error("the locale " + std::string(kName) + " does not fold as Turkish does");
  }
}

TurkishEightBitLocale::~TurkishEightBitLocale() {
  std::setlocale(LC_ALL, "C");
  unsetenv("LOCPATH");
  std::filesystem::remove_all(folder_);
}

}  // namespace testing_support
