// What a failed call to the Secret Service says about the keychain: whether the service has gone
// from the bus, and whether the session's key exchange may be what failed, so that the call is
// worth trying again on a new session.
#pragma once

#include <gio/gio.h>

namespace keychain_tool {

// No service, or one that left the bus (ended, crashed) before it answered.
bool serviceIsGone(const GError* error);

// The item asked about is not there (any more): removed by another client meanwhile.
bool itemIsGone(const GError* error);

// Some services now and then fail the session's key exchange: libsecret may send its public key
// one byte short (its leading zero dropped), which one refuses ("Client public key size is
// invalid") and from which another may derive a different key, so that a secret does not decrypt
// on either side or the session is not found. Those faults come back as a malformed or missing
// session (an invalid argument, an unknown object), a secret the service calls invalid, or one
// libsecret cannot decrypt; any other answer
// (a refusal, a generic failure, a missing method), a gone service, a time-out and a dismissed
// question are not.
bool mayBeTheSessions(const GError* error);

}  // namespace keychain_tool
