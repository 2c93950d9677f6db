#include "printing/queue_list.h"

#include "support/ascii_case.h"
#include "support/utf8.h"

namespace printing {
namespace {

constexpr std::size_t kLongestName = 127;

bool isControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }

bool refusedInName(char c) {
  return c == ' ' || c == '/' || c == '\\' || c == '?' || c == '\'' || c == '"' || c == '#' ||
         c == '@';
}

bool isHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A character of a URL's path: unreserved, a sub-delimiter but ";", ":", "@" and "/".
bool isPathCharacter(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("-._~!$&'()*+,=:@/").find(c) != std::string_view::npos;
}

bool isUrlPath(std::string_view path) {
  if (path.empty() || path.front() != '/') return false;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] == '%') {
      if (i + 2 >= path.size() || !isHexDigit(path[i + 1]) || !isHexDigit(path[i + 2])) {
        return false;
      }
      i += 2;
    } else if (!isPathCharacter(path[i])) {
      return false;
    }
  }
  return true;
}

// Appended piece by piece: GCC 12 at -O2 warns wrongly (-Wrestrict) of a literal + std::string.
QueueListError refusal(std::string_view why) {
  std::string message = "printQueues is not valid: ";
  message.append(why);
  return QueueListError{std::move(message)};
}

std::string quoted(std::string_view text) {
  std::string out(1, '"');
  out.append(text);
  out += '"';
  return out;
}

}  // namespace

bool sameQueueName(std::string_view a, std::string_view b) {
  return support::equalIgnoringAsciiCase(a, b);
}

std::string deviceUriFor(std::string_view serverAddress, int port, std::string_view path) {
  return "ipps://" + std::string(serverAddress) + ":" + std::to_string(port) + std::string(path);
}

std::variant<std::vector<OrganisationQueue>, QueueListError> parseQueueList(
    std::string_view setting, std::string_view serverAddress, int port) {
  std::vector<OrganisationQueue> queues;
  if (setting.empty()) return queues;
  for (char c : setting) {
    if (isControl(c)) return refusal("it holds a control character (a line feed, a tab...)");
  }
  std::size_t start = 0;
  while (true) {
    const std::size_t end = setting.find(';', start);
    const std::string_view entry =
        setting.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (entry.empty()) return refusal("it holds an empty entry");
    const std::size_t equals = entry.find('=');
    if (equals == std::string_view::npos) {
      return refusal("the entry " + quoted(entry) + " is not NAME=PATH");
    }
    const std::string_view name = entry.substr(0, equals);
    const std::string_view path = entry.substr(equals + 1);
    if (name.empty()) return refusal("the entry " + quoted(entry) + " has no queue name");
    if (name.size() > kLongestName) {
      return refusal("the queue name " + quoted(name) + " is longer than 127 bytes");
    }
    bool nameRefused = !support::isValidUtf8(name);
    for (char c : name) nameRefused = nameRefused || refusedInName(c);
    if (nameRefused) {
      return refusal("the queue name " + quoted(name) +
                     " is not one the spooler accepts: UTF-8 with no blank and none of / \\ ? ' "
                     "\" # @");
    }
    for (const auto& earlier : queues) {
      if (sameQueueName(earlier.name, name)) {
        return refusal("the queue name " + quoted(name) +
                       " comes twice (the spooler does not tell case apart)");
      }
    }
    if (!isUrlPath(path)) {
      return refusal("the path " + quoted(path) + " of the queue " + quoted(name) +
                     " must start with \"/\" and hold URL characters only");
    }
    queues.push_back(
        {std::string(name), std::string(path), deviceUriFor(serverAddress, port, path)});
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return queues;
}

}  // namespace printing
