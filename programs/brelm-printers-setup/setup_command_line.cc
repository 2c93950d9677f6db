/*
 * Reads the arguments from left to right into one Invocation, or stops at the first mistake and
 * returns its UsageError. With no action given, the Invocation's default, setUp, stands. The state
 * file's path is judged by its form alone, never looked up on disk, and the usage text prints the
 * same default path that the parser starts from.
 */
#include "programs/brelm-printers-setup/setup_command_line.h"

namespace printers_setup {

std::variant<Invocation, UsageError> parseCommandLine(const std::vector<std::string>& arguments) {
  Invocation invocation;
  bool actionGiven = false;
  // The first action fixes the choice: the same one again passes, a different one is refused. The
  // error is that of the later option, so "--remove --help" returns the message of --help, not of
  // --remove.
  auto setAction = [&](Action action) -> bool {
    if (actionGiven && invocation.action != action) return false;
    invocation.action = action;
    actionGiven = true;
    return true;
  };
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--help" || argument == "-h") {
      if (!setAction(Action::help)) return UsageError{"--help goes alone"};
    } else if (argument == "--version") {
      if (!setAction(Action::version)) return UsageError{"--version goes alone"};
    } else if (argument == "--remove") {
      if (!setAction(Action::remove)) return UsageError{"--remove goes with --state-file alone"};
    } else if (argument == "--state-file" || argument.starts_with("--state-file=")) {
      std::string value;
      if (argument == "--state-file") {
        if (i + 1 == arguments.size()) return UsageError{"--state-file needs a file"};
        // Takes the next argument whatever it looks like and steps over it, so "--state-file
        // --remove" makes "--remove" the value, which the check below then refuses.
        value = arguments[++i];
      } else {
        value = argument.substr(std::string("--state-file=").size());
      }
      // The empty test must come first, as front() and back() are undefined on an empty string.
      // "/" alone is refused too, by its last character.
      if (value.empty() || value.front() != '/' || value.back() == '/') {
        return UsageError{"--state-file needs the absolute path of a file"};
      }
      // When the option is repeated, the last value wins.
      invocation.stateFile = value;
    } else {
      return UsageError{"unknown argument '" + argument + "'"};
    }
  }
  return invocation;
}

std::string usageText() {
  return "Usage: brelm-printers-setup [--remove] [--state-file FILE]\n"
         "       brelm-printers-setup --help | --version\n"
         "\n"
         "Adds the organisation's print queues to this computer's spooler (the one CUPS_SERVER\n"
         "names, or the local one): driverless, each job asking for the member's login and\n"
         "password, not shared. It records the queues it made, never changes a queue of the same\n"
         "name that it did not make, and changes nothing when they are set up already. Run as\n"
         "root by the package, and again by the unit brelm-printers-setup.service until the\n"
         "spooler and the print server have both answered.\n"
         "\n"
         "  --remove           remove the queues it made, and nothing else\n"
         "  --state-file FILE  where it records the queues it made\n"
         "                     (default " +
         std::string(kDefaultStateFile) +
         ")\n"
         "  --help             show this help and exit\n"
         "  --version          show the version and exit\n"
         "\n"
         "Exit status: 0 done (a queue left alone is said on standard error), 1 an error,\n"
         "2 a wrong command line, 75 the spooler or the print server cannot be reached now:\n"
         "run it again later.\n";
}

}  // namespace printers_setup
