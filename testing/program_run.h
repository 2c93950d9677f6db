// Test support: runs a program to its end, feeding it standard input and keeping what it prints.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

struct ProgramResult {
  // The exit status, or -1 when the program could not be started or was killed by a signal.
  int exitStatus = -1;
  std::string out;
  std::string err;
};

// `path` is absolute or found on PATH. The program inherits this process's environment.
ProgramResult runProgram(const std::string& path, const std::vector<std::string>& arguments,
                         std::string_view input = {});

// The absolute path of a program found on PATH; empty when there is none.
std::string findOnPath(const std::string& name);

}  // namespace testing_support
