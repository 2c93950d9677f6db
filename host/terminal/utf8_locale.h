// A UTF-8 character type for the toolkit, whatever the user's locale.
//
// The toolkit sets the C library's locale from the environment while it sets up the terminal,
// and reads its input and converts its strings through that locale: under a locale that is not
// UTF-8 it misreads "é" or "＠" and throws on conversions. For the time it sets up, LC_ALL names
// a UTF-8 locale; the environment is then put back, so that the programs the host starts see
// the user's own.
#pragma once

#include <optional>
#include <string>

namespace host::terminal {

class Utf8LocaleForSetup {
 public:
  Utf8LocaleForSetup();
  ~Utf8LocaleForSetup();
  Utf8LocaleForSetup(const Utf8LocaleForSetup&) = delete;
  Utf8LocaleForSetup& operator=(const Utf8LocaleForSetup&) = delete;

  // Puts the environment back; the locale the toolkit has set stays.
  void restoreEnvironment();

 private:
  bool changed_ = false;
  std::optional<std::string> previousLcAll_;
};

}  // namespace host::terminal
