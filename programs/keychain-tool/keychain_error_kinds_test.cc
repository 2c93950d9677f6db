#include "programs/keychain-tool/keychain_error_kinds.h"

#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include <memory>

namespace keychain_tool {
namespace {

struct ErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
using Error = std::unique_ptr<GError, ErrorFree>;

Error remote(const char* name, const char* message) {
  return Error(g_dbus_error_new_for_dbus_error(name, message));
}

Error local(GQuark domain, int code, const char* message) {
  return Error(g_error_new_literal(domain, code, message));
}

// Each way a call to the keychain can fail, as GDBus and libsecret hand it over.
TEST(KeychainErrorKinds, EachFailureIsAGoneServiceASessionFaultOrNeither) {
  const struct {
    const char* name;
    Error error;
    bool gone;
    bool session;
  } cases[] = {
      {"no error", nullptr, false, false},
      {"service ended during the call",
       local(G_DBUS_ERROR, G_DBUS_ERROR_NO_REPLY, "Message recipient disconnected"), true, false},
      {"no owner", local(G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER, "no owner"), true, false},
      {"service unknown", local(G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN, "unknown"), true,
       false},
      {"bus disconnected", local(G_DBUS_ERROR, G_DBUS_ERROR_DISCONNECTED, "gone"), true, false},
      {"connection closed", local(G_IO_ERROR, G_IO_ERROR_CLOSED, "closed"), true, false},
      {"time-out", local(G_IO_ERROR, G_IO_ERROR_TIMED_OUT, "timed out"), false, false},
      {"cancelled question", local(G_IO_ERROR, G_IO_ERROR_CANCELLED, "cancelled"), false, false},
      {"refusal", local(G_DBUS_ERROR, G_DBUS_ERROR_ACCESS_DENIED, "denied"), false, false},
      {"generic failure", local(G_DBUS_ERROR, G_DBUS_ERROR_FAILED, "failed"), false, false},
      {"generic remote error, stripped",
       local(G_IO_ERROR, G_IO_ERROR_DBUS_ERROR, "Could not write the item"), false, false},
      {"generic remote error, with its name",
       remote("org.example.Keychain.Error.Full", "Disk full"), false, false},
      {"unknown method", local(G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD, "no method"), false,
       false},
      {"locked", local(SECRET_ERROR, SECRET_ERROR_IS_LOCKED, "locked"), false, false},
      {"secret that did not decrypt",
       local(SECRET_ERROR, SECRET_ERROR_PROTOCOL, "received an invalid secret"), false, true},
      {"public key refused",
       local(G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS, "Client public key size is invalid"), false,
       true},
      {"session object unknown", local(G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_OBJECT, "no object"),
       false, true},
      {"no session, with its name",
       remote("org.freedesktop.Secret.Error.NoSession", "The session does not exist"), false, true},
      {"session not found, stripped",
       local(G_IO_ERROR, G_IO_ERROR_DBUS_ERROR, "Can't find Session /org/freedesktop/secrets/1"),
       false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(serviceIsGone(c.error.get()), c.gone);
    EXPECT_EQ(mayBeTheSessions(c.error.get()), c.session);
  }
}

}  // namespace
}  // namespace keychain_tool
