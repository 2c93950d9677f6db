// Test support: an internet password written by another client of the keychain (secret-tool), in
// the schema the keychain tool uses but without the tool's own "label" attribute, so that only
// its item label says it is the print server's.
#pragma once

#include <string>
#include <vector>

#include "testing/program_run.h"

namespace testing_support {

// `distinct` is one more attribute's value, so that secret-tool, which replaces an item whose
// attributes hold the new ones, adds an item of its own.
inline ProgramResult storeForeignInternetPassword(const std::string& label, const std::string& user,
                                                  const std::string& server,
                                                  const std::string& distinct,
                                                  const std::string& password) {
  return runProgram("secret-tool",
                    {"store", "--label=" + label, "xdg:schema", "org.gnome.keyring.NetworkPassword",
                     "user", user, "server", server, "protocol", distinct},
                    password);
}

}  // namespace testing_support
