// The folder this product keeps each user's own files in (the per-user logs, the first login's
// record): "brelm-printers" under $XDG_STATE_HOME, or under ~/.local/state when that is unset or
// not an absolute path, as the XDG base directory rules say.
#pragma once

#include <filesystem>
#include <stdexcept>

namespace logging {

class StateFolderError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Where the folder is, from the environment (and the user's home folder in the password database
// when HOME is unset); nothing is created.
std::filesystem::path userStateFolderPath();

// The folder made if it is missing (mode 0700, the folders above it too), checked and opened: a
// folder of this user's own, never reached through a symbolic link, its mode narrowed to 0700.
// Returns its descriptor (close-on-exec), which the caller closes. Throws StateFolderError
// saying why.
int openUserStateFolder();

}  // namespace logging
