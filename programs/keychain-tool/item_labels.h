// The labels of many items of the Secret Service at once: the requests are sent one after the
// other without waiting, and the answers are taken as they come, so that a keychain of ten
// thousand items costs one batch rather than ten thousand round trips (or, as libsecret's item
// objects do, a proxy with its own signal subscription and property load for each).
#pragma once

#include <gio/gio.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace keychain_tool {

// One entry for each path, in order: its label, or nothing for an item that is gone (removed
// meanwhile) or that would not say. `service` is the keychain's name on `bus`. The first failure
// that is not about one item (the bus closed, the batch cancelled through `cancellable`) is put
// in `error`, and the labels are then not to be used.
// `answered` is called as each answer comes.
std::vector<std::optional<std::string>> itemLabels(GDBusConnection* bus, const std::string& service,
                                                   const std::vector<std::string>& paths,
                                                   GCancellable* cancellable, GError** error,
                                                   const std::function<void()>& answered = {});

}  // namespace keychain_tool
