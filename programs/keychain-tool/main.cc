// keychain-tool: adds, finds and removes internet passwords in the session's keychain.
#include <glib.h>
#include <sys/prctl.h>

#include <cstdio>
#include <string>
#include <variant>
#include <vector>

#include "product_version/product_version.h"
#include "programs/keychain-tool/command_line.h"
#include "programs/keychain-tool/commands.h"
#include "programs/keychain-tool/queue_commands.h"

namespace {

// The tool's caller reads one line of standard error; GLib's and libsecret's own warnings would
// add more (libsecret warns of its own making when a question is cancelled).
GLogWriterOutput dropped(GLogLevelFlags, const GLogField*, gsize, gpointer) {
  return G_LOG_WRITER_HANDLED;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace keychain_tool;
  // The password passes through this process's memory: no core dump may write it to disk, and
  // no other process of the user may read it through /proc or a debugger.
  if (::prctl(PR_SET_DUMPABLE, 0) != 0) {
    std::fputs("keychain-tool: cannot keep this process's memory private\n", stderr);
    return kFailure;
  }
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  if (!arguments.empty() && isQueueCommand(arguments.front())) {
    g_log_set_writer_func(dropped, nullptr, nullptr);
    return runQueueCommand(arguments);
  }
  const auto parsed = parseCommandLine(arguments);
  if (const auto* usage = std::get_if<UsageError>(&parsed)) {
    std::fprintf(stderr, "keychain-tool: %s\n", usage->message.c_str());
    return kUsage;
  }
  const auto& invocation = std::get<Invocation>(parsed);
  if (invocation.command == Command::help) {
    std::fputs((usageText() + queueUsageText()).c_str(), stdout);
    return std::fflush(stdout) == 0 ? kSuccess : kFailure;
  }
  if (invocation.command == Command::version) {
    std::printf("keychain-tool %.*s\n", static_cast<int>(product_version::version.size()),
                product_version::version.data());
    return std::fflush(stdout) == 0 ? kSuccess : kFailure;
  }
  const auto bounds = timeBoundsFromEnvironment();
  if (const auto* wrong = std::get_if<std::string>(&bounds)) {
    std::fprintf(stderr, "keychain-tool: %s\n", wrong->c_str());
    return kUsage;
  }
  g_log_set_writer_func(dropped, nullptr, nullptr);
  return execute(invocation, std::get<TimeBounds>(bounds));
}
