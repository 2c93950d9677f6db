#include "programs/keychain-tool/keychain_error_kinds.h"

#include <libsecret/secret.h>

#include <cstring>

namespace keychain_tool {
namespace {

constexpr const char* kNoSession = "org.freedesktop.Secret.Error.NoSession";

}  // namespace

bool serviceIsGone(const GError* error) {
  if (error == nullptr) return false;
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CLOSED)) return true;
  if (error->domain != G_DBUS_ERROR) return false;
  switch (error->code) {
    case G_DBUS_ERROR_SERVICE_UNKNOWN:
    case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
    case G_DBUS_ERROR_NO_REPLY:
    case G_DBUS_ERROR_DISCONNECTED:
      return true;
    default:
      return false;
  }
}

bool itemIsGone(const GError* error) {
  if (error == nullptr) return false;
  // An object path the service no longer serves: as no object, or as an object without the
  // item's interface, depending on the service.
  return g_error_matches(error, SECRET_ERROR, SECRET_ERROR_NO_SUCH_OBJECT) ||
         g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_OBJECT) ||
         g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_INTERFACE) ||
         g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD);
}

bool mayBeTheSessions(const GError* error) {
  if (error == nullptr) return false;
  if (error->domain == SECRET_ERROR) return error->code == SECRET_ERROR_PROTOCOL;
  // A key the service could not take, a secret it could not decrypt, a session it does not know.
  if (g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS) ||
      g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_OBJECT)) {
    return true;
  }
  if (g_dbus_error_is_remote_error(error)) {
    gchar* name = g_dbus_error_get_remote_error(error);
    const bool noSession = name != nullptr && std::strcmp(name, kNoSession) == 0;
    g_free(name);
    return noSession;
  }
  // libsecret strips the error's name from most of its failures, leaving a generic D-Bus error
  // with the service's message ("Can't find session ..."): only one that names a session.
  if (!g_error_matches(error, G_IO_ERROR, G_IO_ERROR_DBUS_ERROR)) return false;
  gchar* lower = g_ascii_strdown(error->message, -1);
  const bool namesASession = g_strstr_len(lower, -1, "session") != nullptr;
  g_free(lower);
  return namesASession;
}

}  // namespace keychain_tool
