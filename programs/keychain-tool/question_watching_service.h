// A SecretService that tells a CallWatchdog when the keychain puts a question to the user and when
// it has been answered, so that the wait for a person is bounded apart from the calls. libsecret
// hands every prompt of its calls to the service's prompt methods, which this overrides.
#pragma once

#include <libsecret/secret.h>

#include "programs/keychain-tool/call_watchdog.h"

namespace keychain_tool {

// The type to give secret_service_open_sync.
GType questionWatchingServiceType();

// Reports that service's questions to `watchdog`, which must outlive it.
void watchQuestions(SecretService* service, CallWatchdog* watchdog);

}  // namespace keychain_tool
