#include "printing/spooler_subscription.h"

#include <array>

#include "printing/spooler_request.h"

namespace printing {
namespace {

void addUser(ipp_t* request) {
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
               cupsUser());
}

void addSubscriptionId(ipp_t* request, int id) {
  ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "notify-subscription-id", id);
}

}  // namespace

SpoolerSubscription::SpoolerSubscription(int leaseSeconds) {
  IppPtr request(ippNewRequest(IPP_OP_CREATE_PRINTER_SUBSCRIPTIONS));
  // The spooler's own URI: events of every queue, the ones added later included.
  addPrinterUri(request.get(), "");
  addUser(request.get());
  ippAddString(request.get(), IPP_TAG_SUBSCRIPTION, IPP_TAG_URI, "notify-recipient-uri", nullptr,
               "dbus://");
  static const std::array<const char*, 5> events = {
      "job-created", "job-state-changed", "printer-added", "printer-modified", "printer-deleted"};
  ippAddStrings(request.get(), IPP_TAG_SUBSCRIPTION, IPP_TAG_KEYWORD, "notify-events",
                static_cast<int>(events.size()), nullptr, events.data());
  ippAddInteger(request.get(), IPP_TAG_SUBSCRIPTION, IPP_TAG_INTEGER, "notify-lease-duration",
                leaseSeconds);
  const auto response = answer(std::move(request));
  if (!response) return;
  ipp_attribute_t* id = ippFindAttribute(response.get(), "notify-subscription-id", IPP_TAG_INTEGER);
  if (id != nullptr) id_ = ippGetInteger(id, 0);
}

SpoolerSubscription::~SpoolerSubscription() {
  if (!id_) return;
  IppPtr request(ippNewRequest(IPP_OP_CANCEL_SUBSCRIPTION));
  addPrinterUri(request.get(), "");
  addSubscriptionId(request.get(), *id_);
  addUser(request.get());
  // Nothing to do when it fails: the lease ends it anyway.
  (void)answer(std::move(request));
}

bool SpoolerSubscription::renew(int leaseSeconds) {
  if (!id_) return false;
  IppPtr request(ippNewRequest(IPP_OP_RENEW_SUBSCRIPTION));
  addPrinterUri(request.get(), "");
  addSubscriptionId(request.get(), *id_);
  addUser(request.get());
  ippAddInteger(request.get(), IPP_TAG_SUBSCRIPTION, IPP_TAG_INTEGER, "notify-lease-duration",
                leaseSeconds);
  if (answer(std::move(request))) return true;
  id_.reset();
  return false;
}

}  // namespace printing
