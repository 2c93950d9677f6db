// Whether the print server answers for a queue's device, as the spooler needs it to when it builds
// a driverless queue: a Get-Printer-Attributes over IPP on TLS, with no credentials.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace printing {

// Nothing when the printer at `deviceUri` (ipps://HOST:PORT/PATH) answered within `timeout`;
// otherwise why not, in a sentence that names the address.
std::optional<std::string> printServerSilence(std::string_view deviceUri,
                                              std::chrono::milliseconds timeout);

}  // namespace printing
