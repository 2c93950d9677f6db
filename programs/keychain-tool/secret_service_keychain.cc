#include "programs/keychain-tool/secret_service_keychain.h"

#include <libsecret/secret.h>

#include <algorithm>
#include <tuple>

namespace keychain_tool {
namespace {

constexpr const char* kSchemaName = "org.gnome.keyring.NetworkPassword";
constexpr const char* kTrustedAppAttributes[] = {"trusted-app-1", "trusted-app-2", "trusted-app-3",
                                                 "trusted-app-4"};

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct HashTableUnref {
  void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
using HashTablePtr = std::unique_ptr<GHashTable, HashTableUnref>;

struct SecretValueUnref {
  void operator()(SecretValue* value) const { secret_value_unref(value); }
};
using SecretValuePtr = std::unique_ptr<SecretValue, SecretValueUnref>;

struct GFree {
  void operator()(gpointer memory) const { g_free(memory); }
};

// Takes the error over. Several calls fail without saying why, so there may be none.
std::string describe(GError* error) {
  if (error == nullptr) return "no reason given";
  std::string message = error->message;
  g_error_free(error);
  std::replace(message.begin(), message.end(), '\n', ' ');
  return message;
}

[[noreturn]] void fail(const std::string& what, GError* error) {
  throw KeychainUnavailable(what + ": " + describe(error));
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

}  // namespace

struct SecretServiceKeychain::Connection {
  GObjectPtr<SecretService> service;
  GObjectPtr<SecretCollection> collection;
};

SecretServiceKeychain::SecretServiceKeychain() : connection_(std::make_unique<Connection>()) {
  GError* error = nullptr;
  // The session is what carries secrets to and from the service encrypted.
  connection_->service.reset(secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error));
  if (!connection_->service) fail("the keychain cannot be reached", error);

  connection_->collection.reset(
      secret_collection_for_alias_sync(connection_->service.get(), SECRET_COLLECTION_DEFAULT,
                                       SECRET_COLLECTION_NONE, nullptr, &error));
  if (!connection_->collection) {
    if (error == nullptr) throw KeychainUnavailable("the keychain has no default collection");
    fail("the keychain's default collection cannot be opened", error);
  }
  // A locked collection answers searches with items stripped of their labels, which would pass
  // for "not found", and refuses changes, some of them without an error. So it is unlocked
  // first, which on a desktop shows the keyring's own prompt and waits for the user's answer.
  if (secret_collection_get_locked(connection_->collection.get())) unlock();
}

void SecretServiceKeychain::unlock() {
  GList objects{};
  objects.data = connection_->collection.get();
  GError* error = nullptr;
  const gint unlocked =
      secret_service_unlock_sync(connection_->service.get(), &objects, nullptr, nullptr, &error);
  if (error != nullptr) fail("the keychain is locked and cannot be unlocked", error);
  // The service tells a refusal and a prompt that could not be shown apart to no client.
  if (unlocked == 0 || secret_collection_get_locked(connection_->collection.get())) {
    throw KeychainUnavailable(
        "the keychain is locked: the unlock was refused, or no unlock prompt can be shown");
  }
}

SecretServiceKeychain::~SecretServiceKeychain() = default;

namespace {

// The internet passwords of the collection with that item label, oldest first.
std::vector<GObjectPtr<SecretItem>> itemsLabelled(SecretCollection* collection,
                                                  const std::string& label) {
  // The label is matched on the item's own label, which every client sets, not on the attribute
  // of the same name; the schema's name alone narrows the search to internet passwords.
  const auto noAttributes = newAttributeTable();
  GError* error = nullptr;
  GList* found = secret_collection_search_sync(
      collection, &networkPasswordSchema(), noAttributes.get(), SECRET_SEARCH_ALL, nullptr, &error);
  if (error != nullptr) fail("the keychain cannot be searched", error);

  std::vector<GObjectPtr<SecretItem>> items;
  for (GList* link = found; link != nullptr; link = link->next) {
    items.emplace_back(static_cast<SecretItem*>(link->data));
  }
  g_list_free(found);

  std::erase_if(items, [&](const auto& item) { return itemLabel(item.get()) != label; });
  // Items made in the same second come in the order of their paths, which end in a number.
  const auto order = [](SecretItem* item) {
    const std::string path = g_dbus_proxy_get_object_path(G_DBUS_PROXY(item));
    return std::make_tuple(secret_item_get_created(item), path.size(), path);
  };
  std::sort(items.begin(), items.end(),
            [&](const auto& a, const auto& b) { return order(a.get()) < order(b.get()); });
  return items;
}

}  // namespace

std::size_t SecretServiceKeychain::deleteInternetPasswords(const std::string& label) {
  const auto items = itemsLabelled(connection_->collection.get(), label);
  for (const auto& item : items) {
    GError* error = nullptr;
    if (!secret_item_delete_sync(item.get(), nullptr, &error)) {
      fail("an item could not be removed", error);
    }
  }
  return items.size();
}

void SecretServiceKeychain::addInternetPassword(const InternetPassword& item,
                                                std::string_view password) {
  if (item.trustedApps.size() > std::size(kTrustedAppAttributes)) {
    throw KeychainUnavailable("an item holds at most four trusted applications");
  }
  const auto attributes = newAttributeTable();
  const auto set = [&](const char* name, const std::string& value) {
    g_hash_table_insert(attributes.get(), const_cast<char*>(name),
                        const_cast<char*>(value.c_str()));
  };
  set("user", item.account);
  set("server", item.server);
  set("label", item.label);
  if (item.kind) set("kind", *item.kind);
  for (std::size_t i = 0; i < item.trustedApps.size(); ++i) {
    set(kTrustedAppAttributes[i], item.trustedApps[i]);
  }

  // libsecret keeps its copy in memory that it wipes.
  const SecretValuePtr value(secret_value_new(password.empty() ? "" : password.data(),
                                              static_cast<gssize>(password.size()), "text/plain"));
  GError* error = nullptr;
  // Not secret_service_store_sync: that replaces the first item whose attributes include the
  // new ones, whatever its label. Creating never replaces; removing is the caller's to ask for.
  const GObjectPtr<SecretItem> created(secret_item_create_sync(
      connection_->collection.get(), &networkPasswordSchema(), attributes.get(), item.label.c_str(),
      value.get(), SECRET_ITEM_CREATE_NONE, nullptr, &error));
  if (!created) fail("the item could not be added", error);
}

std::vector<FoundItem> SecretServiceKeychain::findInternetPasswords(const std::string& label,
                                                                    bool withPasswords) {
  std::vector<FoundItem> found;
  for (const auto& item : itemsLabelled(connection_->collection.get(), label)) {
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
      GError* error = nullptr;
      if (!secret_item_load_secret_sync(item.get(), nullptr, &error)) {
        fail("a password could not be read", error);
      }
      const SecretValuePtr secret(secret_item_get_secret(item.get()));
      if (!secret) throw KeychainUnavailable("a password could not be read: no reason given");
      gsize length = 0;
      const gchar* bytes = secret_value_get(secret.get(), &length);
      entry.password.append({bytes, length});
    }
    found.push_back(std::move(entry));
  }
  return found;
}

}  // namespace keychain_tool
