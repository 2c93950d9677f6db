// The organisation's queues on its print server, as the build setting printQueues names them
// ("NAME=PATH;NAME=PATH", possibly empty), each with the device the local spooler sends its jobs
// to: ipps://ADDRESS:PORT/PATH on the print server.
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace printing {

struct OrganisationQueue {
  std::string name;       // the local queue's name, as the spooler shows it to applications
  std::string path;       // the queue's path on the print server, starting with "/"
  std::string deviceUri;  // ipps://ADDRESS:PORT/PATH
};

// Why a setting was refused, in a sentence that names the offending entry.
struct QueueListError {
  std::string message;
};

// Reads a printQueues setting with the rules the build's check applies
// (cmake/CheckBuildSettings.cmake): names the spooler accepts (at most 127 bytes of UTF-8, no
// blank or control character, none of / \ ? ' " # @), no two names that differ only in ASCII
// case, paths of URL characters that start with "/", no empty entry. `serverAddress` and
// `port` make each queue's device URI.
std::variant<std::vector<OrganisationQueue>, QueueListError> parseQueueList(
    std::string_view setting, std::string_view serverAddress, int port);

// ipps://ADDRESS:PORT/PATH, for a path that starts with "/".
std::string deviceUriFor(std::string_view serverAddress, int port, std::string_view path);

// Whether two queue names name the same queue for the spooler, which ignores ASCII case.
bool sameQueueName(std::string_view a, std::string_view b);

}  // namespace printing
