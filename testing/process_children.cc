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
    std::string text;
    try {
      std::ifstream stat(entry.path() / "stat");
      text.assign(std::istreambuf_iterator<char>(stat), std::istreambuf_iterator<char>());
    } catch (const std::ios_base::failure&) {
      continue;  // the process ended while its file was read ("No such process"): not a child
    }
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
