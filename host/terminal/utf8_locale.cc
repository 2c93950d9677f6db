/*
 * Points LC_ALL at a UTF-8 locale if the environment's own settings do not already give one. The
 * constructor tries the candidates and keeps the old value; the variable is put back once, by an
 * early call to restoreEnvironment() or else by the destructor.
 */
#include "host/terminal/utf8_locale.h"

#include <langinfo.h>

#include <clocale>
#include <cstdlib>
#include <cstring>

namespace host::terminal {
namespace {

bool characterTypeIsUtf8() { return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0; }

// A UTF-8 locale this system has, or nothing.
const char* availableUtf8Locale() {
  for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
    if (std::setlocale(LC_ALL, name) != nullptr && characterTypeIsUtf8()) return name;
  }
  return nullptr;
}

}  // namespace

Utf8LocaleForSetup::Utf8LocaleForSetup() {
  if (std::setlocale(LC_ALL, "") != nullptr && characterTypeIsUtf8()) return;
  const char* name = availableUtf8Locale();
  // Without a usable locale the environment stays untouched and changed_ false, so there is
  // nothing to undo.
  if (name == nullptr) return;
  // Copied before setenv(), which may invalidate the pointer from getenv(). LC_ALL overrides LANG
  // and the other LC_ variables, so changing it alone is enough.
  if (const char* previous = std::getenv("LC_ALL")) previousLcAll_ = previous;
  setenv("LC_ALL", name, 1);
  changed_ = true;
}

Utf8LocaleForSetup::~Utf8LocaleForSetup() { restoreEnvironment(); }

void Utf8LocaleForSetup::restoreEnvironment() {
  if (!changed_) return;
  if (previousLcAll_) {
    setenv("LC_ALL", previousLcAll_->c_str(), 1);
  } else {
    unsetenv("LC_ALL");
  }
  changed_ = false;
}

}  // namespace host::terminal
