// The HTTPS side of the service: TLS set-up, routing every request to the checker, the access
// log, and a clean stop on SIGTERM or SIGINT.
#pragma once

#include "programs/brelm-dev-service/account_store.h"
#include "programs/brelm-dev-service/service_options.h"

namespace dev_service {

// Listens, prints the "listening on" line on standard output, and serves until a stop signal.
// Returns the exit status; throws std::runtime_error when it cannot start.
int serve(const ServeOptions& options, const AccountStore& accounts);

}  // namespace dev_service
