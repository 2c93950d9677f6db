// Owning handles for the GLib and libsecret objects that the keychain's clients (the print
// agent's side of the keychain, keychain-tool) hold: each released by its own function when the
// handle goes.
#pragma once

#include <libsecret/secret.h>

#include <memory>

namespace glib_handles {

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

}  // namespace glib_handles
