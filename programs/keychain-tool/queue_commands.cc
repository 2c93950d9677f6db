/*
 * Checks the command line of the three print queue sub-commands and turns each outcome into the
 * tool's exit status. runQueueCommand reads the whole line into a map before anything touches the
 * keychain, then hands over to add, find or remove, each of which opens a Keychain of its own. The
 * password comes from standard input alone, and only once the line has passed. A
 * KeychainUnavailable thrown on the way is caught in one place and becomes kRefused.
 */
#include "programs/keychain-tool/queue_commands.h"

#include <unistd.h>

#include <cstdio>
#include <map>

#include "programs/keychain-tool/commands.h"
#include "programs/keychain-tool/output_escaping.h"
#include "programs/keychain-tool/secret_bytes.h"
#include "queue_keychain/queue_keychain.h"
#include "support/utf8.h"

namespace keychain_tool {
namespace {

// queueUsageText spells these names out by hand, so a changed name must be changed there too.
constexpr const char* kAdd = "add-print-queue-password";
constexpr const char* kFind = "find-print-queue-passwords";
constexpr const char* kDelete = "delete-print-queue-passwords";

// Returns the status so that a caller can report and leave in one statement.
int usage(const std::string& message) {
  std::fprintf(stderr, "keychain-tool: %s (see --help)\n", message.c_str());
  return kUsage;
}

int failed(int status, const std::string& message) {
  std::fprintf(stderr, "keychain-tool: %s\n", message.c_str());
  return status;
}

// Needs all four options in `values`: at() throws for a missing one, and runQueueCommand does not
// catch that. The input is read before the Keychain is made, so empty input is refused without
// one.
int add(const std::map<std::string, std::string>& values) {
  SecretBytes password;
  if (!readToEnd(STDIN_FILENO, password)) {
    return failed(kFailure, "the password cannot be read from standard input");
  }
  if (password.view().empty()) {
    return usage("no password on standard input: give it there, ended by a line feed");
  }
  std::string_view text = password.view();
  // Takes one line feed only: "line\nfeed\n" is stored as "line\nfeed". back() relies on the check
  // for empty input above, and `text` points into `password`, which must stay alive until the item
  // is written.
  if (text.back() == '\n') text.remove_suffix(1);
  queue_keychain::Keychain keychain;
  keychain.addQueueItem(
      {values.at("-q"), values.at("-u"), values.at("-a"), values.at("-s"), "keychain-tool"}, text);
  return kSuccess;
}

int find() {
  queue_keychain::Keychain keychain;
  const auto items = keychain.queueItems();
  if (items.empty()) return failed(kItemNotFound, "no print queue's item is in the keychain");
  bool first = true;
  for (const auto& item : items) {
    if (!first) std::fputs("\n", stdout);
    first = false;
    // The label is worked out from the queue's name, not taken from the item.
    std::printf(
        "label = %s\nattribute.queue = %s\nattribute.uri = %s\nattribute.user = %s\n"
        "attribute.server = %s\n",
        escapedForOutput(queue_keychain::queueItemLabel(item.queue)).c_str(),
        escapedForOutput(item.queue).c_str(), escapedForOutput(item.uri).c_str(),
        escapedForOutput(item.user).c_str(), escapedForOutput(item.server).c_str());
  }
  // Output is buffered, so a write error such as a full disk may show only here; without this
  // check a cut listing could exit as done.
  if (std::fflush(stdout) != 0) return failed(kFailure, "standard output cannot be written");
  return kSuccess;
}

// Having removed nothing is a status of its own, so a script can tell it from a removal done.
int remove() {
  queue_keychain::Keychain keychain;
  if (keychain.removeQueueItems() == 0) {
    return failed(kItemNotFound, "no print queue's item is in the keychain");
  }
  return kSuccess;
}

}  // namespace

bool isQueueCommand(const std::string& subCommand) {
  return subCommand == kAdd || subCommand == kFind || subCommand == kDelete;
}

// Call it only after isQueueCommand has said yes: `arguments` must hold at least the sub-command,
// and a name that is neither add nor find ends in remove().
int runQueueCommand(const std::vector<std::string>& arguments) {
  const std::string& command = arguments.front();
  const bool adds = command == kAdd;
  std::map<std::string, std::string> values;
  bool passwordFromInput = false;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string& option = arguments[i];
    if (adds && option == "-w") {
      // Refuses "-w secret", so that nobody gets used to typing the password where other processes
      // can see it.
      if (i + 1 != arguments.size()) {
        return usage("-w must come last: the password is read from standard input only");
      }
      passwordFromInput = true;
      continue;
    }
    const bool known =
        adds && (option == "-q" || option == "-u" || option == "-a" || option == "-s");
    // Gives the position, not the text, which might be a password. The sub-command counts as
    // argument 1, so "find-print-queue-passwords -w" complains about argument 2.
    if (!known)
      return usage("argument " + std::to_string(i + 1) + " is not an option of " + command);
    if (values.contains(option)) return usage(option + " is given twice");
    if (i + 1 == arguments.size()) return usage(option + " needs a value");
    if (!support::isValidUtf8(arguments[i + 1])) {
      return usage("the value of " + option + " is not UTF-8 text");
    }
    // Steps over the value, whatever it looks like: in "-q -w" the queue is named "-w", and the
    // password option is still to come.
    values[option] = arguments[++i];
  }
  if (adds) {
    // The first one missing in this order is reported. Only the queue's name is also checked for
    // being empty.
    for (const char* required : {"-q", "-u", "-a", "-s"}) {
      if (!values.contains(required)) return usage(std::string(required) + " is required");
    }
    if (values.at("-q").empty()) return usage("the queue's name must not be empty");
    if (!passwordFromInput)
      return usage("-w is required: the password is read from standard input");
  }
  try {
    if (adds) return add(values);
    return command == kFind ? find() : remove();
  } catch (const queue_keychain::KeychainUnavailable& failure) {
    return failed(kRefused, failure.what());
  }
}

std::string queueUsageText() {
  return R"(
The print agent's items (brelm-print-agent keeps one for each print queue, for GTK's print
dialog; schema org.brelm.PrintQueuePassword, label "BRELM print queue QUEUE"):

       keychain-tool add-print-queue-password -q QUEUE -u URI -a ACCOUNT -s SERVER -w
       keychain-tool find-print-queue-passwords
       keychain-tool delete-print-queue-passwords

add-print-queue-password      Writes the item of QUEUE, found by its address URI
                              (ipp://localhost:PORT/printers/QUEUE), for ACCOUNT on SERVER,
                              replacing the one with the same attributes; the password is
                              standard input, as for add-internet-password.
find-print-queue-passwords    Prints each such item's label and attributes, never its password.
delete-print-queue-passwords  Removes every such item; the pane's "WENDIXPRINTER" item stays.
These exit 0 done, 44 no such item, 2 wrong command line, 12 the keychain cannot be reached or
refused.

A member who leaves: in their session (their session bus), a script runs
  keychain-tool delete-internet-password -l WENDIXPRINTER
  keychain-tool delete-print-queue-passwords
and ignores exit status 44 of either (nothing was stored). The agent, if it still runs, then
finds no login and writes nothing. Removing the package leaves these items in each member's
keychain: only such a script, or the member, removes them.
)";
}

}  // namespace keychain_tool
