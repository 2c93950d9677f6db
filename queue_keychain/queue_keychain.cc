/*
 * Searches, reads, writes and deletes Secret Service items over one connection, with blocking
 * libsecret calls. Reading the pane's password takes two steps: paneLogin returns the user with an
 * identity, and panePassword searches again and goes on only if the newest item still has that
 * identity. Queue items have a schema of their own, so listing and removing them by schema leaves
 * the pane's item alone. Errors that libsecret reports go through fail, which turns them into
 * exceptions.
 */
#include "queue_keychain/queue_keychain.h"

#include <libsecret/secret.h>

#include <algorithm>
#include <string>

#include "queue_keychain/glib_handles.h"

namespace queue_keychain {
namespace {

using glib_handles::GFree;
using glib_handles::GObjectPtr;
using glib_handles::HashTablePtr;
using glib_handles::SecretValuePtr;

struct ListFree {
  void operator()(GList* list) const { g_list_free_full(list, g_object_unref); }
};
using ItemList = std::unique_ptr<GList, ListFree>;

// Takes ownership of the error: its text is copied into the message before it is freed, so callers
// must not touch it afterwards. A null error leaves the message as given.
[[noreturn]] void fail(const std::string& what, GError* error) {
  std::string message = what;
  if (error != nullptr) {
    message += ": ";
    message += error->message;
    g_error_free(error);
  }
  // The service's text may hold line breaks; as spaces they keep the message on one line.
  std::replace(message.begin(), message.end(), '\n', ' ');
  throw KeychainUnavailable(message);
}

// The pane's item, as keychain-tool writes it.
const SecretSchema& networkPasswordSchema() {
  static const SecretSchema schema = [] {
    // Value initialisation zeroes the unused attribute slots, and libsecret takes the first slot
    // without a name as the end of the list.
    SecretSchema built{};
    built.name = "org.gnome.keyring.NetworkPassword";
    built.flags = SECRET_SCHEMA_NONE;
    built.attributes[0] = {"user", SECRET_SCHEMA_ATTRIBUTE_STRING};
    built.attributes[1] = {"server", SECRET_SCHEMA_ATTRIBUTE_STRING};
    return built;
  }();
  return schema;
}

const SecretSchema& queueItemSchema() {
  // The schema keeps only a pointer to its name, so the string must live as long as the schema
  // does.
  static const std::string name(kQueueItemSchema);
  static const SecretSchema schema = [] {
    SecretSchema built{};
    built.name = name.c_str();
    built.flags = SECRET_SCHEMA_NONE;
    const char* names[] = {"uri", "user", "server", "queue", "source"};
    std::size_t at = 0;
    for (const char* attribute : names) {
      built.attributes[at++] = {attribute, SECRET_SCHEMA_ATTRIBUTE_STRING};
    }
    return built;
  }();
  return schema;
}

// A table of borrowed C strings, valid while the strings it was filled from are.
HashTablePtr attributeTable() { return HashTablePtr(g_hash_table_new(g_str_hash, g_str_equal)); }

void put(GHashTable* table, const char* name, const std::string& value) {
  g_hash_table_insert(table, const_cast<char*>(name), const_cast<char*>(value.c_str()));
}

// The value belongs to the table, so it is copied into the result before the table is released. A
// missing attribute reads as empty text, just like one stored empty.
std::string attribute(SecretItem* item, const char* name) {
  const HashTablePtr attributes(secret_item_get_attributes(item));
  const auto* value = static_cast<const char*>(g_hash_table_lookup(attributes.get(), name));
  return value != nullptr ? value : "";
}

std::string labelOf(SecretItem* item) {
  std::unique_ptr<gchar, GFree> label(secret_item_get_label(item));
  return label ? label.get() : "";
}

// An item at path P last modified at 1700 gives "P@1700"; the same item modified at 1805 gives
// "P@1805" and no longer compares equal.
std::string identityOf(SecretItem* item) {
  return std::string(g_dbus_proxy_get_object_path(G_DBUS_PROXY(item))) + "@" +
         std::to_string(secret_item_get_modified(item));
}

}  // namespace

struct Password::Value {
  SecretValuePtr secret;
};

Password::Password(std::unique_ptr<Value> value) : value_(std::move(value)) {}
Password::~Password() = default;
Password::Password(Password&&) noexcept = default;
Password& Password::operator=(Password&&) noexcept = default;

// The view points into the secret value this object owns, so it must not outlive the object. It
// goes by length and is not to be read as a terminated string.
std::string_view Password::view() const {
  gsize length = 0;
  const gchar* bytes = secret_value_get(value_->secret.get(), &length);
  return {bytes, length};
}

struct Keychain::Connection {
  GObjectPtr<SecretService> service;

  ItemList search(const SecretSchema& schema, GHashTable* attributes) {
    GError* error = nullptr;
    // No unlocking: the agent runs unattended and must never put a question to the member.
    ItemList found(secret_service_search_sync(service.get(), &schema, attributes, SECRET_SEARCH_ALL,
                                              nullptr, &error));
    // The error decides, not the list: a null list is simply GLib's empty list, the normal result
    // when nothing matches.
    if (error != nullptr) fail("the keychain cannot be searched", error);
    return found;
  }

  // The newest of the pane's items for the server.
  SecretItem* newestPaneItem(const ItemList& items) {
    SecretItem* newest = nullptr;
    for (GList* link = items.get(); link != nullptr; link = link->next) {
      auto* item = static_cast<SecretItem*>(link->data);
      // The search matches attributes, not labels, so other network passwords for the same server
      // arrive here too.
      if (labelOf(item) != kPaneItemLabel) continue;
      // Strictly greater, so among equal times the first in the list stays: of items created at
      // 100, 200 and 200, the second is returned. The pointer is borrowed from the list and valid
      // only while that list lives.
      if (newest == nullptr || secret_item_get_created(item) > secret_item_get_created(newest)) {
        newest = item;
      }
    }
    return newest;
  }

  ItemList paneItems(std::string_view server) {
    const auto attributes = attributeTable();
    // The table borrows its strings and a view need not end in a null, so this copy has to last
    // until the search returns.
    const std::string serverText(server);
    put(attributes.get(), "server", serverText);
    return search(networkPasswordSchema(), attributes.get());
  }
};

Keychain::Keychain() : connection_(std::make_unique<Connection>()) {
  GError* error = nullptr;
  // A service object of its own, not libsecret's shared one: a keychain that restarted meanwhile
  // is met afresh by the next connection.
  connection_->service.reset(static_cast<SecretService*>(secret_service_open_sync(
      SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_OPEN_SESSION, nullptr, &error)));
  if (!connection_->service) fail("the keychain cannot be reached", error);
}

Keychain::~Keychain() = default;

std::optional<PaneLogin> Keychain::paneLogin(std::string_view server) {
  const auto items = connection_->paneItems(server);
  SecretItem* item = connection_->newestPaneItem(items);
  if (item == nullptr) return std::nullopt;
  return PaneLogin{attribute(item, "user"), identityOf(item)};
}

Password Keychain::panePassword(std::string_view server, const PaneLogin& login) {
  const auto items = connection_->paneItems(server);
  SecretItem* item = connection_->newestPaneItem(items);
  // Without this comparison, a password from a newer or altered item could be paired with the user
  // name read earlier by paneLogin.
  if (item == nullptr || identityOf(item) != login.identity) {
    throw KeychainUnavailable("the stored login changed while it was read");
  }
  // Tested before loading, so that a locked item is reported as locked rather than as unreadable.
  if (secret_item_get_locked(item)) throw KeychainUnavailable("the keychain is locked");
  GError* error = nullptr;
  if (!secret_item_load_secret_sync(item, nullptr, &error)) {
    fail("the stored password cannot be read", error);
  }
  auto value = std::make_unique<Password::Value>();
  value->secret.reset(secret_item_get_secret(item));
  // Keeps a null secret out of Password, whose view uses the value without testing it.
  if (!value->secret) throw KeychainUnavailable("the stored password cannot be read");
  return Password(std::move(value));
}

std::vector<QueueItem> Keychain::queueItems() {
  // With no attributes given, the schema's name alone selects the items, whatever their queue,
  // user or server.
  const auto none = attributeTable();
  const auto items = connection_->search(queueItemSchema(), none.get());
  std::vector<QueueItem> found;
  for (GList* link = items.get(); link != nullptr; link = link->next) {
    auto* item = static_cast<SecretItem*>(link->data);
    found.push_back({attribute(item, "queue"), attribute(item, "uri"), attribute(item, "user"),
                     attribute(item, "server"), attribute(item, "source")});
  }
  return found;
}

void Keychain::addQueueItem(const QueueItem& item, std::string_view password) {
  const auto attributes = attributeTable();
  put(attributes.get(), "uri", item.uri);
  put(attributes.get(), "user", item.user);
  put(attributes.get(), "server", item.server);
  put(attributes.get(), "queue", item.queue);
  put(attributes.get(), "source", item.source);
  // An empty view may carry a null pointer, so a literal stands in for it; the explicit length
  // means the password needs no terminator.
  const SecretValuePtr value(secret_value_new(password.empty() ? "" : password.data(),
                                              static_cast<gssize>(password.size()), "text/plain"));
  GError* error = nullptr;
  const std::string label = queueItemLabel(item.queue);
  // Into the default collection, where GTK's search finds it; an item with the same attributes
  // is replaced rather than doubled.
  if (!secret_service_store_sync(connection_->service.get(), &queueItemSchema(), attributes.get(),
                                 SECRET_COLLECTION_DEFAULT, label.c_str(), value.get(), nullptr,
                                 &error)) {
    fail("the item for " + item.queue + " cannot be written", error);
  }
}

std::size_t Keychain::removeQueueItems() {
  const auto none = attributeTable();
  const auto items = connection_->search(queueItemSchema(), none.get());
  std::size_t removed = 0;
  for (GList* link = items.get(); link != nullptr; link = link->next) {
    GError* error = nullptr;
    // The first failure ends the loop by an exception: if the second of three items cannot be
    // deleted, the first is already gone, the third stays, and no count is returned.
    if (!secret_item_delete_sync(static_cast<SecretItem*>(link->data), nullptr, &error)) {
      fail("an item of a print queue cannot be removed", error);
    }
    ++removed;
  }
  return removed;
}

std::string queueItemLabel(std::string_view queue) {
  return "BRELM print queue " + std::string(queue);
}

}  // namespace queue_keychain
