// The member's own jobs on a queue of the local spooler, and the one operation the print agent
// performs on them: handing the spooler the login and password a held job waits for.
//
// Every call goes to the spooler that CUPS_SERVER (or the client configuration) names, as the
// user this process runs as, and returns as soon as the spooler has answered.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace printing {

struct MemberJob {
  int id = 0;
  // Held by the spooler until it is given a login and password (the reason
  // "cups-held-for-authentication").
  bool heldForAuthentication = false;
};

// The jobs of this process's user on `queue` that are not completed yet; nothing when the
// spooler cannot be asked or does not know the queue.
std::optional<std::vector<MemberJob>> memberJobs(const std::string& queue);

// The queue's device URI, where the spooler sends its jobs; nothing when the spooler cannot be
// asked or has no such queue.
std::optional<std::string> deviceUriOf(const std::string& queue);

// Hands the login and password to the spooler for the held job (CUPS-Authenticate-Job), as two
// whole values of its auth-info, whatever characters they hold. Empty on success, otherwise
// the spooler's reason (never with the password in it).
std::string authenticateJob(const std::string& queue, int jobId, std::string_view login,
                            std::string_view password);

}  // namespace printing
