// One request to the local spooler over libcups, and what the spooler said when it refused.
#pragma once

#include <cups/cups.h>

#include <memory>
#include <string>

namespace printing {

struct IppDelete {
  void operator()(ipp_t* message) const { ippDelete(message); }
};
using IppPtr = std::unique_ptr<ipp_t, IppDelete>;

// Adds the operation attributes every request starts with after its charset and language:
// printer-uri of the local queue `queue` (an empty name: the spooler itself).
void addPrinterUri(ipp_t* request, const std::string& queue);

// Sends the request on the default connection to the spooler; the response when the spooler
// answered with a success status, nothing otherwise (spoolerReason() then says why).
IppPtr answer(IppPtr request);

// The last request's failure in the spooler's words, or libcups' own when it got no answer.
std::string spoolerReason();

}  // namespace printing
