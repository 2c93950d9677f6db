#include "programs/keychain-tool/commands.h"

#include <unistd.h>

#include <cstdio>
#include <exception>
#include <string>

#include "programs/keychain-tool/output_escaping.h"
#include "programs/keychain-tool/secret_service_keychain.h"

namespace keychain_tool {
namespace {

void report(const std::string& message) {
  std::fprintf(stderr, "keychain-tool: %s\n", message.c_str());
}

ExitStatus notFound(const std::string& label) {
  report("no internet password is labelled " + label);
  return kItemNotFound;
}

void write(std::string_view bytes) {
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), stdout);
}

void print(const std::vector<FoundItem>& items, bool passwordOnly) {
  bool first = true;
  for (const auto& item : items) {
    if (passwordOnly) {
      write(item.password.view());
      write("\n");
      continue;
    }
    if (!first) write("\n");
    first = false;
    // The keychain's other clients may have put anything in these, a line feed included.
    write("label = " + escapedForOutput(item.label) + "\n");
    for (const auto& [name, value] : item.attributes) {
      write("attribute." + escapedForOutput(name) + " = " + escapedForOutput(value) + "\n");
    }
  }
}

ExitStatus run(const Invocation& invocation) {
  switch (invocation.command) {
    case Command::help:
    case Command::version:
      // The caller prints these; nothing to do with the keychain.
      return kSuccess;
    case Command::deleteInternetPassword: {
      SecretServiceKeychain keychain;
      if (keychain.deleteInternetPasswords(invocation.label) == 0) {
        return notFound(invocation.label);
      }
      return kSuccess;
    }
    case Command::addInternetPassword: {
      // All of it, before the keychain is asked anything, so that whoever writes it is never
      // left blocked on a pipe that nobody reads.
      SecretBytes password;
      if (!readToEnd(STDIN_FILENO, password)) {
        report("the password cannot be read from standard input");
        return kFailure;
      }
      // Most likely the caller forgot to give it; an item without one would open nothing.
      if (password.view().empty()) {
        report("the password is empty: give it on standard input");
        return kUsage;
      }
      // The password comes with one line feed after it, so that the empty password is told
      // from none at all.
      auto given = password.view();
      if (given.back() == '\n') given.remove_suffix(1);
      SecretServiceKeychain keychain;
      keychain.addInternetPassword({invocation.label, invocation.account, invocation.kind,
                                    invocation.server, invocation.trustedApps},
                                   given);
      return kSuccess;
    }
    case Command::findInternetPassword: {
      SecretServiceKeychain keychain;
      const auto items = keychain.findInternetPasswords(invocation.label, invocation.passwordOnly);
      if (items.empty()) return notFound(invocation.label);
      print(items, invocation.passwordOnly);
      if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        report("standard output cannot be written");
        return kFailure;
      }
      return kSuccess;
    }
  }
  return kFailure;
}

}  // namespace

ExitStatus execute(const Invocation& invocation) {
  try {
    return run(invocation);
  } catch (const KeychainUnavailable& unavailable) {
    report(unavailable.what());
  } catch (const std::exception&) {
    // Only memory can run out here; whatever else the message says is of no use to a caller.
    report("out of memory");
  }
  return kFailure;
}

}  // namespace keychain_tool
