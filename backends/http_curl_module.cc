// The entry point of the transport's module: the only symbol it exports.

#include "backends/http_curl_module.h"

extern "C" __attribute__((visibility("default"))) platform::HttpTransport*
BackendsCreateCurlTransport(const backends::CurlHttpTransport::Options* options) {
  if (options == nullptr) return nullptr;
  try {
    return new backends::CurlHttpTransport(*options);
  } catch (...) {
    return nullptr;  // nothing may cross into the caller
  }
}
