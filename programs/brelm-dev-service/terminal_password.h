// A password typed at a terminal for `hash-password`, read with the terminal's echo off so that
// it shows neither on the screen nor in the scroll-back.
#pragma once

#include <string>

namespace dev_service {

// Asks on standard error for the password of `login`, then once more to confirm it, and reads
// each line from the terminal `terminal` with its echo off. The terminal's settings come back
// however the reading ends, an interrupting signal included. Throws UsageError when the input
// ends first and std::runtime_error when the two differ or the terminal fails.
std::string askPasswordTwice(int terminal, const std::string& login);

}  // namespace dev_service
