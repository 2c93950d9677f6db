/*
 * Turns the arguments after the program's name into either an Invocation or a UsageError, and
 * holds the help text. A table gives, for each sub-command, the options that take a value and
 * whether -w is accepted. The parser picks its row by the first argument, then walks the rest
 * once, filling the Invocation and noting each accepted option in a list. That list serves twice:
 * to refuse repeats during the walk, and to find missing required options after it. The first
 * error met ends the parse.
 */
#include "programs/keychain-tool/command_line.h"

#include <algorithm>
#include <array>

#include "support/utf8.h"

namespace keychain_tool {
namespace {

struct SubCommand {
  const char* name;
  Command command;
  // Options that take the next argument as their value, whatever it looks like.
  std::vector<std::string> valueOptions;
  // Whether -w is accepted; what it then means is decided by the command in the parser. Where this
  // is false, -w is refused like any unknown option.
  bool passwordFlag;
};

// The table is built once and returned by reference, so iterators taken through separate calls
// belong to the same array and can be compared.
const std::array<SubCommand, 3>& subCommands() {
  static const std::array<SubCommand, 3> table = {{
      {"delete-internet-password", Command::deleteInternetPassword, {"-l"}, false},
      {"add-internet-password", Command::addInternetPassword, {"-a", "-D", "-T", "-l", "-s"}, true},
      {"find-internet-password", Command::findInternetPassword, {"-l"}, true},
  }};
  return table;
}

// Callers pass fixed text, a position, or an option already matched against the table, never other
// argument text.
UsageError error(std::string message) { return {std::move(message) + " (see --help)"}; }

// Counts from one, with the sub-command as argument 1.
std::string position(std::size_t index) { return "argument " + std::to_string(index + 1); }

}  // namespace

std::variant<Invocation, UsageError> parseCommandLine(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return error("no sub-command given");
  // A default Invocation already carries Command::help. Whatever follows is ignored here.
  if (arguments[0] == "--help" || arguments[0] == "-h") return Invocation{};
  if (arguments[0] == "--version") {
    Invocation version;
    version.command = Command::version;
    return version;
  }

  const auto subCommand =
      std::find_if(subCommands().begin(), subCommands().end(),
                   [&](const SubCommand& candidate) { return arguments[0] == candidate.name; });
  if (subCommand == subCommands().end()) return error("unknown sub-command");

  Invocation invocation;
  invocation.command = subCommand->command;
  std::vector<std::string> seen;
  bool passwordFromInput = false;

  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string& option = arguments[i];
    // Seen only where an option is expected: "-l --help" makes "--help" the label. An error
    // earlier on the line is reported instead of the help.
    if (option == "--help") return Invocation{};

    const bool repeatable = option == "-T";
    // Runs before the option is known to be valid, yet can name it: only accepted options enter
    // the list, so a match is one of them.
    if (!repeatable && std::find(seen.begin(), seen.end(), option) != seen.end()) {
      return error(option + " is given twice");
    }

    if (option == "-w" && subCommand->passwordFlag) {
      seen.push_back(option);
      if (invocation.command == Command::findInternetPassword) {
        invocation.passwordOnly = true;
        continue;
      }
      // Refuses "-w secret" instead of dropping the stray word. Even --help after this -w is an
      // error.
      if (i + 1 != arguments.size()) {
        return error("-w must come last: the password is read from standard input only");
      }
      passwordFromInput = true;
      continue;
    }

    const auto& valueOptions = subCommand->valueOptions;
    if (std::find(valueOptions.begin(), valueOptions.end(), option) == valueOptions.end()) {
      // The stray argument may be a password, so only its place is given: in
      // "find-internet-password -l X secret" it is argument 4.
      return error(position(i) + " is not an option of " + subCommand->name);
    }
    if (i + 1 == arguments.size()) return error(option + " needs a value");
    // Steps past the value so that the loop does not read it as an option.
    const std::string& value = arguments[++i];
    // The keychain keeps attributes as text.
    if (!support::isValidUtf8(value)) return error("the value of " + option + " is not UTF-8 text");
    seen.push_back(option);

    // The last two branches take whatever is left, which is -T. A new value option in the table
    // needs its own branch here, or its value lands among the trusted applications.
    if (option == "-l") {
      invocation.label = value;
    } else if (option == "-a") {
      invocation.account = value;
    } else if (option == "-D") {
      invocation.kind = value;
    } else if (option == "-s") {
      invocation.server = value;
    } else if (invocation.trustedApps.size() == kMaxTrustedApps) {
      // Reached by the fifth -T, when four entries are already held.
      return error("-T is given more than " + std::to_string(kMaxTrustedApps) + " times");
    } else {
      invocation.trustedApps.push_back(value);
    }
  }

  // Tests that the option occurred, not that its value holds anything: an empty account or server
  // passes.
  const auto given = [&](const char* option) {
    return std::find(seen.begin(), seen.end(), option) != seen.end();
  };
  if (!given("-l")) return error("-l LABEL is required");
  // An empty label would take in every item that lacks one.
  if (invocation.label.empty()) return error("the label must not be empty");
  if (invocation.command == Command::addInternetPassword) {
    if (!given("-a")) return error("-a ACCOUNT is required");
    if (!given("-s")) return error("-s SERVER is required");
    // The flag is not passed on in the Invocation; it only makes the caller state where the
    // password comes from.
    if (!passwordFromInput)
      return error("-w is required: the password is read from standard input");
  }
  return invocation;
}

// A raw string, so the backslash sequences print as written. The limits, time bounds and exit
// statuses in it are plain text and must be changed by hand along with the constants.
std::string usageText() {
  return R"(Usage: keychain-tool delete-internet-password -l LABEL
       keychain-tool add-internet-password -a ACCOUNT [-D KIND] [-T APP]... -l LABEL -s SERVER -w
       keychain-tool find-internet-password -l LABEL [-w]
       keychain-tool --help | --version

Works on the internet passwords of the default collection of the session's Secret Service.

delete-internet-password  Removes every internet password labelled LABEL, whatever its account
                          and server.
add-internet-password     Adds an internet password labelled LABEL for ACCOUNT on SERVER, of kind
                          KIND, with up to four trusted applications (-T, in order, possibly
                          empty). -w comes last: the password is standard input, ended by one
                          line feed that is not part of it (a lone line feed is the empty
                          password; an input without a final line feed is taken whole); an
                          input that holds nothing at all is refused. The password is never
                          taken from the command line. Every other internet password labelled
                          LABEL is removed, whoever wrote it; the new item takes LABEL last,
                          once its password is checked, and is the only one with it.
find-internet-password    Prints the label and the attributes of each internet password labelled
                          LABEL, one "label = LABEL" or "attribute.NAME = VALUE" line each, a
                          blank line between items; with -w only the password of each, as it
                          is, followed by a newline.

In those lines a backslash is printed as \\, a line feed as \n, a carriage return as \r, a tab
as \t, any other control character as \xHH (C1 controls as \u00HH), and a byte that is not
UTF-8 as \xHH, so that every line is one whole attribute.

Each option value is one argument, taken as it is, even when it begins with "-".

A locked keychain is unlocked first, and so is an item the keychain guards on its own before
its password is read: the Secret Service asks the user through its own question, and the tool
waits for the answer, 120 s at most. Each call to the keychain may take 10 s at most. For tests,
KEYCHAIN_TOOL_CALL_TIMEOUT_MS and KEYCHAIN_TOOL_ANSWER_TIMEOUT_MS set these bounds in
milliseconds.

Exit status: 0 done; 44 no item labelled LABEL; 2 wrong command line or environment, or nothing
on standard input; 10 the keychain cannot be reached (no session bus, or no Secret Service on
it, or it left the bus before it answered); 11 the keychain or the item stays locked (the
question was dismissed, or none can be asked; or there is no default collection); 12 the
keychain refused to write, remove or read the item, kept items it was asked to remove, or kept
another password than the one given; 13 a call to the keychain, the wait for the answer to its
question, or the wait for another run on the same keychain, ran out of time; 1 another failure.
)";
}

}  // namespace keychain_tool
