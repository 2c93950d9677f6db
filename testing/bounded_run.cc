/*
 * Feeds a program its whole input, collects its output until readLine gives nothing, and then
 * takes the exit code before the error output, which is readable only after the exit.
 */
#include "testing/bounded_run.h"

#include <chrono>

#include "testing/child_process.h"

namespace testing_support {

ProgramResult runBounded(const std::vector<std::string>& argv, const std::string& input,
                         const std::vector<std::string>& extraEnv) {
  ChildProcess run(argv, extraEnv);
  run.writeInput(input);
  run.closeInput();
  ProgramResult result;
  while (const auto line = run.readLine(std::chrono::seconds(30))) result.out += *line + "\n";
  result.exitStatus = run.exitCode(std::chrono::seconds(30));
  result.err = run.errorOutput();
  return result;
}

}  // namespace testing_support
