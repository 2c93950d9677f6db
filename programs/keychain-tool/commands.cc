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

ExitStatus statusOf(KeychainFault fault) {
  switch (fault) {
    case KeychainFault::unreachable:
      return kUnreachable;
    case KeychainFault::locked:
      return kLocked;
    case KeychainFault::refused:
      return kRefused;
    case KeychainFault::timedOut:
      return kTimedOut;
    case KeychainFault::other:
      break;
  }
  return kFailure;
}

// The caller ends the password with one line feed, so that a password that itself ends in one
// arrives whole and the empty password is told from no password at all; a password typed
// through a pipe by hand may come without it.
std::string_view withoutFinalLineFeed(std::string_view input) {
  if (!input.empty() && input.back() == '\n') input.remove_suffix(1);
  return input;
}

ExitStatus run(const Invocation& invocation, const TimeBounds& bounds) {
  switch (invocation.command) {
    case Command::help:
    case Command::version:
      // The caller prints these; nothing to do with the keychain.
      return kSuccess;
    case Command::deleteInternetPassword: {
      SecretServiceKeychain keychain(bounds);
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
      // Most likely the caller forgot to give it.
      if (password.view().empty()) {
        report("no password on standard input: give it there, ended by a line feed");
        return kUsage;
      }
      SecretServiceKeychain keychain(bounds);
      keychain.addInternetPassword({invocation.label, invocation.account, invocation.kind,
                                    invocation.server, invocation.trustedApps},
                                   withoutFinalLineFeed(password.view()));
      return kSuccess;
    }
    case Command::findInternetPassword: {
      SecretServiceKeychain keychain(bounds);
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

ExitStatus execute(const Invocation& invocation, const TimeBounds& bounds) {
  try {
    return run(invocation, bounds);
  } catch (const KeychainError& error) {
    report(error.what());
    return statusOf(error.fault());
  } catch (const std::exception&) {
    // Only memory can run out here; whatever else the message says is of no use to a caller.
    report("out of memory");
  }
  return kFailure;
}

}  // namespace keychain_tool
