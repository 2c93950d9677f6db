#include "testing/process_children.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace testing_support {

std::vector<ChildState> childrenOf(pid_t parent) {
  std::vector<ChildState> children;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    const std::string text((std::istreambuf_iterator<char>(stat)),
                           std::istreambuf_iterator<char>());
    // The program's name comes in parentheses and may hold anything, ") " included.
    const auto afterName = text.rfind(") ");
    if (afterName == std::string::npos) continue;
    std::istringstream fields(text.substr(afterName + 2));
    char state = 0;
    pid_t parentId = 0;
    if (fields >> state >> parentId && parentId == parent) {
      children.push_back({static_cast<pid_t>(std::stoi(name)), state});
    }
  }
  return children;
}

std::vector<ChildState> zombieChildrenOf(pid_t parent) {
  auto children = childrenOf(parent);
  std::erase_if(children, [](const ChildState& child) { return child.state != 'Z'; });
  return children;
}

}  // namespace testing_support
