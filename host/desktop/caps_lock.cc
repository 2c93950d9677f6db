/*
 * Asks the X server for the pointer's state and reads the Lock bit from the reply. Without X11, or
 * when the query fails, the answer is empty, which callers must not take for "off".
 */
#include "host/desktop/caps_lock.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <cstdlib>

namespace host::desktop {

std::optional<bool> capsLockOn() {
  auto* x11 =
      qApp != nullptr ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (x11 == nullptr || x11->connection() == nullptr) return std::nullopt;
  xcb_connection_t* connection = x11->connection();
  const auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
  if (screens.rem == 0) return std::nullopt;
  // The pointer's query carries the modifier state of the core keyboard, Lock among them.
  auto* reply = xcb_query_pointer_reply(connection,
                                        xcb_query_pointer(connection, screens.data->root), nullptr);
  if (reply == nullptr) return std::nullopt;
  const bool on = (reply->mask & XCB_MOD_MASK_LOCK) != 0;
  // xcb allocates replies with malloc and leaves freeing them to the caller.
  std::free(reply);
  return on;
}

}  // namespace host::desktop
