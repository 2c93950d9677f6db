// One installer at a time for a member's session: two at once would each remove the other's
// item when their pane is entered and write their own, and both say "stored" of a keychain that
// holds only the last login. The lock is a file in the user's runtime folder, named after the
// session bus (the keychain's), held for the life of the installer; the kernel lets it go when
// the process ends, however it ends.
#pragma once

#include <string>

namespace host {

class SingleInstaller {
 public:
  // Takes the lock for the session of `busAddress` (DBUS_SESSION_BUS_ADDRESS) in `runtimeFolder`
  // (XDG_RUNTIME_DIR). There is nothing to guard, and no lock, without a runtime folder that is
  // the user's own and private to them, without a bus address, or with a bus whose socket file
  // does not exist: no keychain can be reached there.
  SingleInstaller(const char* runtimeFolder, const char* busAddress);
  ~SingleInstaller();
  SingleInstaller(const SingleInstaller&) = delete;
  SingleInstaller& operator=(const SingleInstaller&) = delete;

  // False when another installer holds the lock for the same session.
  bool isTheOnlyOne() const { return !anotherRuns_; }

 private:
  int fd_ = -1;
  bool anotherRuns_ = false;
};

// What the second installer says, in the user's language.
std::string anotherInstallerRunsText();

}  // namespace host
