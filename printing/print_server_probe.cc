#include "printing/print_server_probe.h"

#include <cups/cups.h>

#include <memory>

namespace printing {
namespace {

struct HttpCloser {
  void operator()(http_t* http) const { httpClose(http); }
};
struct IppDeleter {
  void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};

// A silent peer ends the exchange at the timeout instead of holding it for ever.
int giveUp(http_t*, void*) { return 0; }

}  // namespace

std::optional<std::string> printServerSilence(std::string_view deviceUri,
                                              std::chrono::milliseconds timeout) {
  const std::string uri(deviceUri);
  char scheme[32], user[256], host[256], resource[1024];
  int port = 0;
  if (httpSeparateURI(HTTP_URI_CODING_ALL, uri.c_str(), scheme, sizeof scheme, user, sizeof user,
                      host, sizeof host, &port, resource, sizeof resource) < HTTP_URI_STATUS_OK) {
    return "the device " + uri + " is not a valid address";
  }
  std::unique_ptr<http_t, HttpCloser> http(
      httpConnect2(host, port, nullptr, AF_UNSPEC, HTTP_ENCRYPTION_ALWAYS, 1,
                   static_cast<int>(timeout.count()), nullptr));
  if (!http) return "the print server at " + uri + " cannot be reached: " + cupsLastErrorString();
  httpSetTimeout(http.get(), std::chrono::duration<double>(timeout).count(), giveUp, nullptr);
  ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
               "printer-make-and-model");
  std::unique_ptr<ipp_t, IppDeleter> response(cupsDoRequest(http.get(), request, resource));
  if (!response || cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE) {
    return "the print server at " + uri + " did not answer: " + cupsLastErrorString();
  }
  return std::nullopt;
}

}  // namespace printing
