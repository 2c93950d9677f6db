// A Turkish ISO-8859-9 locale for tests of code that must not fold case by the locale: made with
// localedef in a folder of the test's own (LOCPATH), so that the test needs neither root nor the
// locale installed on the machine. Its C library folds the byte 0xDD (a capital I with a dot)
// to "i", and "I" to the byte 0xFD (a dotless i), not to "i".
#pragma once

#include <string>

namespace testing_support {

class TurkishEightBitLocale {
 public:
  // Makes the locale and puts it in force for the whole process (every category); throws
  // std::runtime_error saying why when it cannot (localedef missing: the locales package).
  TurkishEightBitLocale();
  // The "C" locale again, and the folder removed.
  ~TurkishEightBitLocale();
  TurkishEightBitLocale(const TurkishEightBitLocale&) = delete;
  TurkishEightBitLocale& operator=(const TurkishEightBitLocale&) = delete;

 private:
  std::string folder_;
};

}  // namespace testing_support
