#include "programs/keychain-tool/secret_service_keychain.h"

#define SECRET_API_SUBJECT_TO_CHANGE
#include <libsecret/secret.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string_view>
#include <tuple>

#include "programs/keychain-tool/item_labels.h"
#include "programs/keychain-tool/keychain_error_kinds.h"
#include "programs/keychain-tool/question_watching_service.h"
#include "programs/keychain-tool/run_lock.h"
#include "queue_keychain/glib_handles.h"

namespace keychain_tool {
namespace {

constexpr const char* kSchemaName = "org.gnome.keyring.NetworkPassword";
constexpr const char* kTrustedAppAttributes[] = {"trusted-app-1", "trusted-app-2", "trusted-app-3",
                                                 "trusted-app-4"};

using glib_handles::GFree;
using glib_handles::GObjectPtr;
using glib_handles::HashTablePtr;
using glib_handles::SecretValuePtr;

struct GErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, GErrorFree>;

// Several calls fail without saying why, so there may be no error.
std::string describe(const ErrorPtr& error) {
  if (!error) return "no reason given";
  std::string message = error->message;
  std::replace(message.begin(), message.end(), '\n', ' ');
  return message;
}

[[noreturn]] void fail(KeychainFault fault, const std::string& what, const ErrorPtr& error) {
  // GDBus's own bound on a call, should it come before the tool's.
  if (error && g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_TIMED_OUT)) {
    fault = KeychainFault::timedOut;
  }
  // Whatever was asked, a keychain that has left the bus cannot be reached.
  if (serviceIsGone(error.get())) fault = KeychainFault::unreachable;
  throw KeychainError(fault, what + ": " + describe(error));
}

// A failure that a new session may not meet: the operation is tried again on one.
class SessionFault : public KeychainError {
 public:
  using KeychainError::KeychainError;
};

[[noreturn]] void failMaybeBySession(KeychainFault fault, const std::string& what,
                                     const ErrorPtr& error) {
  if (mayBeTheSessions(error.get())) throw SessionFault(fault, what + ": " + describe(error));
  fail(fault, what, error);
}

// The attributes this tool writes and searches by. Further attributes that other clients give
// such items (protocol, port and the like) are left unset here and need no entry.
const SecretSchema& networkPasswordSchema() {
  static const SecretSchema schema = [] {
    SecretSchema built{};
    built.name = kSchemaName;
    built.flags = SECRET_SCHEMA_NONE;
    const char* names[] = {"user", "server", "label", "kind"};
    std::size_t at = 0;
    for (const char* name : names) built.attributes[at++] = {name, SECRET_SCHEMA_ATTRIBUTE_STRING};
    for (const char* name : kTrustedAppAttributes) {
      built.attributes[at++] = {name, SECRET_SCHEMA_ATTRIBUTE_STRING};
    }
    return built;
  }();
  return schema;
}

// Table of borrowed C strings, valid while the strings it was filled from are.
HashTablePtr newAttributeTable() { return HashTablePtr(g_hash_table_new(g_str_hash, g_str_equal)); }

std::string itemLabel(SecretItem* item) {
  std::unique_ptr<gchar, GFree> label(secret_item_get_label(item));
  return label ? label.get() : "";
}

// One libsecret call under the watchdog: `call` gets the call's cancellable and error slot, and
// the call's error, if any, is returned. Throws the time-out when a bound ran out.
ErrorPtr bounded(CallWatchdog& watchdog, const std::function<void(GCancellable*, GError**)>& call) {
  GError* error = nullptr;
  call(watchdog.begin(), &error);
  ErrorPtr owned(error);
  if (const auto interrupted = watchdog.end()) {
    throw KeychainError(*interrupted == Interruption::keychainLeft ? KeychainFault::unreachable
                                                                   : KeychainFault::timedOut,
                        interruptionMessage(*interrupted, watchdog.bounds()));
  }
  return owned;
}

using Items = std::vector<GObjectPtr<SecretItem>>;
using Paths = std::vector<std::string>;

std::string pathOf(SecretItem* item) { return g_dbus_proxy_get_object_path(G_DBUS_PROXY(item)); }

// Oldest first, by the time the service gives, in whole seconds. Items made in the same second
// follow their object paths, the shorter first and then byte by byte: a path that ends in a
// counter then reads in counting order, and one that ends in a random identifier (as some
// keychains name their items) in an order that says nothing about age but stays the same from
// run to run. The order the service lists items in is no help: it differs from keychain to
// keychain, and some follow no rule.
void sortOldestFirst(Items& items) {
  const auto order = [](SecretItem* item) {
    const std::string_view path = g_dbus_proxy_get_object_path(G_DBUS_PROXY(item));
    return std::make_tuple(secret_item_get_created(item), path.size(), path);
  };
  std::sort(items.begin(), items.end(),
            [&](const auto& a, const auto& b) { return order(a.get()) < order(b.get()); });
}

// A write first makes its item under a label of its own, which no reader of the real label
// finds, and gives it the real label only once its password is checked and every older item is
// gone: a write cut short (killed, the keychain gone) leaves at most such an unfinished item,
// which the next removal or write takes away.
std::string unfinishedPrefix(const std::string& label) {
  return label + " (keychain-tool: unfinished write ";
}

std::string unfinishedLabel(const std::string& label) {
  return unfinishedPrefix(label) + std::to_string(::getpid()) + ")";
}

// A keychain may guard each item apart from its collection, and ask the user before it hands a
// new client the password: the item then reports itself locked until it is unlocked, which is
// when the keychain asks its question.
void unlockItems(CallWatchdog& watchdog, SecretService* service, const Items& items) {
  GList* locked = nullptr;
  guint lockedCount = 0;
  for (const auto& item : items) {
    if (!secret_item_get_locked(item.get())) continue;
    locked = g_list_prepend(locked, item.get());
    ++lockedCount;
  }
  if (locked == nullptr) return;
  gint unlocked = 0;
  const auto error = bounded(watchdog, [&](GCancellable* cancellable, GError** slot) {
    unlocked = secret_service_unlock_sync(service, locked, cancellable, nullptr, slot);
  });
  g_list_free(locked);
  if (error) fail(KeychainFault::locked, "an item is locked and cannot be unlocked", error);
  if (unlocked < static_cast<gint>(lockedCount)) {
    throw KeychainError(KeychainFault::locked,
                        "an item is locked: the access was refused, or no question can be asked");
  }
}

}  // namespace

struct SecretServiceKeychain::Connection {
  GObjectPtr<SecretService> service;
  GObjectPtr<SecretCollection> collection;
  // The keychain's unique name on the bus, which the label batch asks.
  std::string owner;
};

struct SecretServiceKeychain::Labelled {
  // The items with the label, and the unfinished items of writes cut short.
  Paths items;
  Paths unfinished;
};

SecretServiceKeychain::SecretServiceKeychain(TimeBounds bounds) : watchdog_(bounds) {
  connectOnAFreshSession();
}

// Such faults come about once in a hundred sessions, and now and then two in a row.
constexpr int kSessionTries = 3;

void SecretServiceKeychain::connectOnAFreshSession() {
  for (int tries = 1;; ++tries) {
    try {
      connect();
      return;
    } catch (const SessionFault& fault) {
      if (tries == kSessionTries) throw KeychainError(fault.fault(), fault.what());
    }
  }
}

SecretServiceKeychain::~SecretServiceKeychain() = default;

void SecretServiceKeychain::connect() {
  auto connection = std::make_unique<Connection>();
  // A service object of its own rather than libsecret's shared one, so that its questions are
  // watched. The session is what carries secrets to and from the service encrypted.
  auto error = bounded(watchdog_, [&](GCancellable* cancellable, GError** slot) {
    connection->service.reset(static_cast<SecretService*>(secret_service_open_sync(
        questionWatchingServiceType(), nullptr, SECRET_SERVICE_OPEN_SESSION, cancellable, slot)));
  });
  if (!connection->service) {
    failMaybeBySession(KeychainFault::unreachable, "the keychain cannot be reached", error);
  }
  watchQuestions(connection->service.get(), &watchdog_);
  if (std::unique_ptr<gchar, GFree> owner(
          g_dbus_proxy_get_name_owner(G_DBUS_PROXY(connection->service.get())));
      owner) {
    connection->owner = owner.get();
    watchdog_.watchOwner(g_dbus_proxy_get_connection(G_DBUS_PROXY(connection->service.get())),
                         owner.get());
  } else {
    throw KeychainError(KeychainFault::unreachable,
                        "the keychain cannot be reached: it left the session bus");
  }

  error = bounded(watchdog_, [&](GCancellable* cancellable, GError** slot) {
    connection->collection.reset(
        secret_collection_for_alias_sync(connection->service.get(), SECRET_COLLECTION_DEFAULT,
                                         SECRET_COLLECTION_NONE, cancellable, slot));
  });
  if (!connection->collection) {
    // A keychain that shows no collection while it is locked (KeePassXC with its database
    // locked) looks just like one that has none yet (a new GNOME Keyring): the member's answer
    // is the same, to open the keychain and unlock or make its default collection.
    if (!error) {
      throw KeychainError(KeychainFault::locked,
                          "the keychain has no default collection: it is locked, or none has been "
                          "made yet");
    }
    fail(KeychainFault::other, "the keychain's default collection cannot be opened", error);
  }
  connection_ = std::move(connection);
  // A locked collection answers searches with items stripped of their labels, which would pass
  // for "not found", and refuses changes, some of them without an error. So it is unlocked
  // first, which on a desktop shows the keyring's own question and waits for the user's answer.
  if (secret_collection_get_locked(connection_->collection.get())) unlockCollection();
}

void SecretServiceKeychain::unlockCollection() {
  GList objects{};
  objects.data = connection_->collection.get();
  gint unlocked = 0;
  const auto error = bounded(watchdog_, [&](GCancellable* cancellable, GError** slot) {
    unlocked = secret_service_unlock_sync(connection_->service.get(), &objects, cancellable,
                                          nullptr, slot);
  });
  if (error) fail(KeychainFault::locked, "the keychain is locked and cannot be unlocked", error);
  // The service tells a refusal and a question that could not be shown apart to no client.
  if (unlocked == 0 || secret_collection_get_locked(connection_->collection.get())) {
    throw KeychainError(
        KeychainFault::locked,
        "the keychain is locked: the unlock was refused, or no unlock prompt can be shown");
  }
}

std::vector<std::optional<std::string>> SecretServiceKeychain::labelsOf(const Paths& paths) {
  std::vector<std::optional<std::string>> labels;
  if (paths.empty()) return labels;
  GDBusConnection* bus = g_dbus_proxy_get_connection(G_DBUS_PROXY(connection_->service.get()));
  const auto error = bounded(watchdog_, [&](GCancellable* cancellable, GError** slot) {
    labels = itemLabels(bus, connection_->owner, paths, cancellable, slot,
                        [this] { watchdog_.answerCame(); });
  });
  if (error) fail(KeychainFault::other, "the keychain's items cannot be read", error);
  return labels;
}

SecretServiceKeychain::Labelled SecretServiceKeychain::labelled(const std::string& label) {
  // Every internet password of the collection, by the schema's name alone: the label is matched
  // on the item's own label, which every client sets, not on the attribute of the same name,
  // which only this tool does. One search, then every label in one batch.
  const auto noAttributes = newAttributeTable();
  gchar** found = nullptr;
  const auto error = bounded(watchdog_, [&](GCancellable* cancellable, GError** slot) {
    found = secret_collection_search_for_dbus_paths_sync(connection_->collection.get(),
                                                         &networkPasswordSchema(),
                                                         noAttributes.get(), cancellable, slot);
  });
  Paths paths;
  for (gchar** at = found; at != nullptr && *at != nullptr; ++at) paths.emplace_back(*at);
  g_strfreev(found);
  if (error) fail(KeychainFault::other, "the keychain cannot be searched", error);

  const auto labels = labelsOf(paths);
  const std::string unfinished = unfinishedPrefix(label);
  Labelled result;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (!labels[i]) continue;
    if (*labels[i] == label) {
      result.items.push_back(paths[i]);
    } else if (labels[i]->rfind(unfinished, 0) == 0) {
      result.unfinished.push_back(paths[i]);
    }
  }
  return result;
}

void SecretServiceKeychain::removeItems(const Paths& paths) {
  for (const auto& path : paths) {
    gboolean deleted = false;
    const auto error = bounded(watchdog_, [&](GCancellable* cancellable, GError** slot) {
      deleted = secret_service_delete_item_dbus_path_sync(connection_->service.get(), path.c_str(),
                                                          cancellable, slot);
    });
    // Gone already (another client removed it meanwhile) is as good as removed: the check
    // below says whether it is.
    if (!deleted && !itemIsGone(error.get())) {
      fail(KeychainFault::refused, "an item could not be removed", error);
    }
  }
  // A keychain that asks before it deletes reports the user's Cancel as a removal done.
  const auto labels = labelsOf(paths);
  const auto left = std::count_if(labels.begin(), labels.end(),
                                  [](const auto& label) { return label.has_value(); });
  if (left != 0) {
    throw KeychainError(KeychainFault::refused, "the keychain kept " + std::to_string(left) +
                                                    " of the " + std::to_string(paths.size()) +
                                                    " items: the removal was refused or dismissed");
  }
}

void SecretServiceKeychain::removeQuietly(const std::string& path) {
  // Best effort: the write has failed already, and says so.
  (void)bounded(watchdog_, [&](GCancellable* cancellable, GError** slot) {
    secret_service_delete_item_dbus_path_sync(connection_->service.get(), path.c_str(), cancellable,
                                              slot);
  });
}

std::size_t SecretServiceKeychain::deleteInternetPasswords(const std::string& label) {
  const RunLock lock(runLockBound(), busId());
  const auto found = labelled(label);
  Paths all = found.items;
  all.insert(all.end(), found.unfinished.begin(), found.unfinished.end());
  removeItems(all);
  return found.items.size();
}

std::string SecretServiceKeychain::busId() const {
  GDBusConnection* bus = g_dbus_proxy_get_connection(G_DBUS_PROXY(connection_->service.get()));
  const gchar* guid = g_dbus_connection_get_guid(bus);
  return guid ? guid : "";
}

std::chrono::milliseconds SecretServiceKeychain::runLockBound() const {
  // Another run may be waiting for the member to answer the keychain's question.
  return watchdog_.bounds().answer + watchdog_.bounds().call;
}

void SecretServiceKeychain::addInternetPassword(const InternetPassword& item,
                                                std::string_view password) {
  const RunLock lock(runLockBound(), busId());
  const std::string unfinished = unfinishedLabel(item.label);
  GObjectPtr<SecretItem> created;
  for (int tries = 1;; ++tries) {
    try {
      created.reset(addOnce(item, unfinished, password));
      break;
    } catch (const SessionFault& fault) {
      // A failed write may still leave its item behind, with no password or a wrong one. Only
      // this run's unfinished item carries its label.
      for (const auto& path : labelled(unfinished).items) removeQuietly(path);
      if (tries == kSessionTries) throw KeychainError(fault.fault(), fault.what());
    }
    connectOnAFreshSession();
  }
  const std::string path = pathOf(created.get());
  try {
    checkPassword(created.get(), password);
    // Every older item with the label, whoever wrote it, and what writes cut short left.
    const auto older = labelled(item.label);
    Paths others = older.items;
    for (const auto& leftover : older.unfinished) {
      if (leftover != path) others.push_back(leftover);
    }
    removeItems(others);
    gboolean renamed = false;
    const auto error = bounded(watchdog_, [&](GCancellable* cancellable, GError** slot) {
      renamed = secret_item_set_label_sync(created.get(), item.label.c_str(), cancellable, slot);
    });
    if (!renamed) fail(KeychainFault::refused, "the item could not be given its label", error);
  } catch (const KeychainError&) {
    removeQuietly(path);
    throw;
  }
}

void SecretServiceKeychain::checkPassword(SecretItem* item, std::string_view password) {
  // A keychain that guards its items one by one would ask the member again: not checked there.
  if (secret_item_get_locked(item)) return;
  gboolean loaded = false;
  const auto error = bounded(watchdog_, [&](GCancellable* cancellable, GError** slot) {
    loaded = secret_item_load_secret_sync(item, cancellable, slot);
  });
  if (!loaded) fail(KeychainFault::refused, "the new item's password cannot be read back", error);
  const SecretValuePtr secret(secret_item_get_secret(item));
  gsize length = 0;
  const gchar* bytes = secret ? secret_value_get(secret.get(), &length) : nullptr;
  if (bytes == nullptr || std::string_view(bytes, length) != password) {
    throw KeychainError(KeychainFault::refused,
                        "the keychain kept another password than the one given");
  }
}

SecretItem* SecretServiceKeychain::addOnce(const InternetPassword& item,
                                           const std::string& createdLabel,
                                           std::string_view password) {
  if (item.trustedApps.size() > std::size(kTrustedAppAttributes)) {
    throw KeychainError(KeychainFault::other, "an item holds at most four trusted applications");
  }
  const auto attributes = newAttributeTable();
  const auto set = [&](const char* name, const std::string& value) {
    g_hash_table_insert(attributes.get(), const_cast<char*>(name),
                        const_cast<char*>(value.c_str()));
  };
  set("user", item.account);
  set("server", item.server);
  // The label the item ends with, also while it is unfinished.
  set("label", item.label);
  if (item.kind) set("kind", *item.kind);
  for (std::size_t i = 0; i < item.trustedApps.size(); ++i) {
    set(kTrustedAppAttributes[i], item.trustedApps[i]);
  }

  // libsecret keeps its copy in memory that it wipes.
  const SecretValuePtr value(secret_value_new(password.empty() ? "" : password.data(),
                                              static_cast<gssize>(password.size()), "text/plain"));
  // Not secret_service_store_sync: that replaces the first item whose attributes include the
  // new ones, whatever its label. Creating never replaces; older items are removed apart.
  GObjectPtr<SecretItem> created;
  const auto error = bounded(watchdog_, [&](GCancellable* cancellable, GError** slot) {
    created.reset(secret_item_create_sync(connection_->collection.get(), &networkPasswordSchema(),
                                          attributes.get(), createdLabel.c_str(), value.get(),
                                          SECRET_ITEM_CREATE_NONE, cancellable, slot));
  });
  if (!created) failMaybeBySession(KeychainFault::refused, "the item could not be added", error);
  return created.release();
}

std::vector<FoundItem> SecretServiceKeychain::findInternetPasswords(const std::string& label,
                                                                    bool withPasswords) {
  for (int tries = 1;; ++tries) {
    try {
      return findOnce(label, withPasswords);
    } catch (const SessionFault& fault) {
      if (tries == kSessionTries) throw KeychainError(fault.fault(), fault.what());
    }
    connectOnAFreshSession();
  }
}

std::vector<FoundItem> SecretServiceKeychain::findOnce(const std::string& label,
                                                       bool withPasswords) {
  Items items;
  for (const auto& path : labelled(label).items) {
    GObjectPtr<SecretItem> item;
    (void)bounded(watchdog_, [&](GCancellable* cancellable, GError** slot) {
      item.reset(secret_item_new_for_dbus_path_sync(connection_->service.get(), path.c_str(),
                                                    SECRET_ITEM_NONE, cancellable, slot));
    });
    // Removed since the search: not there any more.
    if (item) items.push_back(std::move(item));
  }
  sortOldestFirst(items);
  if (withPasswords) unlockItems(watchdog_, connection_->service.get(), items);

  std::vector<FoundItem> found;
  for (const auto& item : items) {
    FoundItem entry;
    entry.label = itemLabel(item.get());

    const HashTablePtr attributes(secret_item_get_attributes(item.get()));
    GHashTableIter at;
    gpointer name = nullptr;
    gpointer value = nullptr;
    g_hash_table_iter_init(&at, attributes.get());
    while (g_hash_table_iter_next(&at, &name, &value)) {
      entry.attributes.emplace_back(static_cast<const char*>(name),
                                    static_cast<const char*>(value));
    }
    std::sort(entry.attributes.begin(), entry.attributes.end());

    if (withPasswords) {
      gboolean loaded = false;
      const auto error = bounded(watchdog_, [&](GCancellable* cancellable, GError** slot) {
        loaded = secret_item_load_secret_sync(item.get(), cancellable, slot);
      });
      if (!loaded)
        failMaybeBySession(KeychainFault::refused, "a password could not be read", error);
      const SecretValuePtr secret(secret_item_get_secret(item.get()));
      if (!secret) {
        throw KeychainError(KeychainFault::refused,
                            "a password could not be read: no reason given");
      }
      gsize length = 0;
      const gchar* bytes = secret_value_get(secret.get(), &length);
      entry.password.append({bytes, length});
    }
    found.push_back(std::move(entry));
  }
  return found;
}

}  // namespace keychain_tool
