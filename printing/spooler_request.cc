#include "printing/spooler_request.h"

namespace printing {

void addPrinterUri(ipp_t* request, const std::string& queue) {
  char uri[HTTP_MAX_URI];
  // The spooler takes any host name for itself; "localhost" is the name GTK uses too.
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                   queue.empty() ? "/" : "/printers/%s", queue.c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
}

IppPtr answer(IppPtr request) {
  // cupsDoRequest takes the request, whatever the outcome.
  IppPtr response(cupsDoRequest(CUPS_HTTP_DEFAULT, request.release(), "/"));
  if (!response || ippGetStatusCode(response.get()) > IPP_STATUS_OK_EVENTS_COMPLETE) return {};
  return response;
}

std::string spoolerReason() {
  const char* reason = cupsLastErrorString();
  return reason != nullptr && *reason != '\0' ? reason : ippErrorString(cupsLastError());
}

}  // namespace printing
