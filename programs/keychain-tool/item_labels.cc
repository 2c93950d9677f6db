#include "programs/keychain-tool/item_labels.h"

#include <algorithm>

#include "programs/keychain-tool/keychain_error_kinds.h"

namespace keychain_tool {
namespace {

// Requests in flight at once: plenty to keep the keychain busy. A bus may allow fewer pending
// replies per connection (dbus-daemon's built-in limit is 128, a desktop session's 50,000); a
// request it refuses for that is sent again later, with fewer in flight.
constexpr std::size_t kInFlight = 64;

struct Batch {
  GDBusConnection* bus;
  const std::string& service;
  const std::vector<std::string>& paths;
  GCancellable* cancellable;
  const std::function<void()>& answered;
  std::vector<std::optional<std::string>> labels = {};
  std::size_t inFlight = kInFlight;
  std::size_t sent = 0;
  std::size_t pending = 0;
  // Requests the bus refused for its limit, to be sent again.
  std::vector<std::size_t> again = {};
  GError* failure = nullptr;
};

struct Request {
  Batch* batch;
  std::size_t index;
};

// Errors that say the item is not there (any more), rather than that the bus or the batch failed.
bool isAboutTheItem(const GError* error) {
  if (serviceIsGone(error)) return false;
  return !g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED) &&
         !g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT) &&
         !g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_TIMEOUT) &&
         !g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_TIMED_OUT) &&
         !g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_LIMITS_EXCEEDED);
}

void sendNext(Batch& batch);

void answered(GObject* source, GAsyncResult* result, gpointer data) {
  auto* request = static_cast<Request*>(data);
  Batch& batch = *request->batch;
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  if (reply != nullptr) {
    GVariant* boxed = nullptr;
    g_variant_get(reply, "(v)", &boxed);
    if (g_variant_is_of_type(boxed, G_VARIANT_TYPE_STRING)) {
      batch.labels[request->index] = g_variant_get_string(boxed, nullptr);
    }
    g_variant_unref(boxed);
    g_variant_unref(reply);
  } else if (g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_LIMITS_EXCEEDED) &&
             batch.pending > 1) {
    // Refused while others were in flight: the bus's own limit, not the item's.
    batch.again.push_back(request->index);
    batch.inFlight = std::max<std::size_t>(1, batch.pending / 2);
  } else if (!isAboutTheItem(error) && batch.failure == nullptr) {
    batch.failure = error;
    error = nullptr;
  }
  if (error != nullptr) g_error_free(error);
  if (batch.answered) batch.answered();
  delete request;
  --batch.pending;
  sendNext(batch);
}

void sendNext(Batch& batch) {
  while (batch.failure == nullptr && batch.pending < batch.inFlight &&
         (!batch.again.empty() || batch.sent < batch.paths.size())) {
    std::size_t index = 0;
    if (batch.again.empty()) {
      index = batch.sent++;
    } else {
      index = batch.again.back();
      batch.again.pop_back();
    }
    ++batch.pending;
    g_dbus_connection_call(batch.bus, batch.service.c_str(), batch.paths[index].c_str(),
                           "org.freedesktop.DBus.Properties", "Get",
                           g_variant_new("(ss)", "org.freedesktop.Secret.Item", "Label"),
                           G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, -1,
                           batch.cancellable, answered, new Request{&batch, index});
  }
}

}  // namespace

std::vector<std::optional<std::string>> itemLabels(GDBusConnection* bus, const std::string& service,
                                                   const std::vector<std::string>& paths,
                                                   GCancellable* cancellable, GError** error,
                                                   const std::function<void()>& answered) {
  Batch batch{.bus = bus,
              .service = service,
              .paths = paths,
              .cancellable = cancellable,
              .answered = answered};
  batch.labels.resize(paths.size());
  // The answers are dispatched here, on a context of this thread's own, not on libsecret's.
  GMainContext* context = g_main_context_new();
  g_main_context_push_thread_default(context);
  sendNext(batch);
  while (batch.pending > 0) g_main_context_iteration(context, TRUE);
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);
  if (batch.failure != nullptr) g_propagate_error(error, batch.failure);
  return batch.labels;
}

}  // namespace keychain_tool
