// The redirects the transport follows: within the origin of the request (https, the same host,
// the same port) alone, since the body may hold a password, and with libcurl's rules for the
// method: 307 and 308 ask again as sent; 301 and 302 turn a POST, 303 anything but a HEAD, into a
// GET without the body.
#pragma once

#include <optional>
#include <string_view>

#include "platform/http_transport.h"

namespace backends {

// The request that the redirect asks for, or nothing when it is not followed: another origin, a
// status that is no redirect, an address that cannot be read. location is absolute.
std::optional<platform::HttpRequest> requestAfterRedirect(const platform::HttpRequest& sent,
                                                          long status, std::string_view location);

// Whether both are https addresses of the same host and port (a port left out is 443).
bool isSameHttpsOrigin(std::string_view url, std::string_view other);

}  // namespace backends
