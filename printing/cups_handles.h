// Owners of libcups's handles, for the files of this layer that talk to a spooler or a printer.
#pragma once

#include <cups/cups.h>

#include <memory>

namespace printing {

struct IppDeleter {
  void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
using Ipp = std::unique_ptr<ipp_t, IppDeleter>;

struct HttpCloser {
  void operator()(http_t* http) const { httpClose(http); }
};
using Http = std::unique_ptr<http_t, HttpCloser>;

// For httpSetTimeout: a silent peer ends the exchange at the timeout instead of holding it for
// ever.
inline int giveUpAtTimeout(http_t*, void*) { return 0; }

}  // namespace printing
