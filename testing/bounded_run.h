// Test support: runs a program to its end with every wait bounded, for programs whose own bounds
// are under test: a program that hangs fails its test instead of holding it.
#pragma once

#include <string>
#include <vector>

#include "testing/program_run.h"

namespace testing_support {

// Starts argv[0] (a path) with the rest as its arguments, the test's environment plus
// `extraEnv` ("NAME=value" entries), and `input` as all of its standard input. Waits at most
// 30 s for each line it prints and 30 s for its end.
ProgramResult runBounded(const std::vector<std::string>& argv, const std::string& input,
                         const std::vector<std::string>& extraEnv = {});

}  // namespace testing_support
