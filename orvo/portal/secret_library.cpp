// libsecret is loaded the first time the Secret Service is asked, not when the program
// starts: it brings libgcrypt and libgpg-error with it, whose loading and symbol binding
// would otherwise sit between exec and the first frame, which needs no secret. These
// definitions stand in for the libsecret functions the portal uses and forward to the
// library loaded with dlopen; a function not listed here is a link error, to be added
// below. Without the library (or with one that lacks a function) `secret_service_get_sync`
// fails with "libsecret could not be loaded", which the portal reports as no Secret
// Service being available; nothing else is called before it succeeds.

#include "orvo/runtime/library_symbol.hpp"

#include <gio/gio.h>
#include <libsecret/secret.h>

namespace {

struct SecretFunctions {
    bool loaded = false;
    decltype(&::secret_service_get_sync) service_get_sync = nullptr;
    decltype(&::secret_service_search_sync) service_search_sync = nullptr;
    decltype(&::secret_service_store_sync) service_store_sync = nullptr;
    decltype(&::secret_item_load_secret_sync) item_load_secret_sync = nullptr;
    decltype(&::secret_item_get_secret) item_get_secret = nullptr;
    decltype(&::secret_value_new) value_new = nullptr;
    decltype(&::secret_value_get) value_get = nullptr;
    decltype(&::secret_value_unref) value_unref = nullptr;
};

// Loaded once, by whichever thread asks first; never unloaded.
const SecretFunctions& secret_library()
{
    static const SecretFunctions functions = [] {
        SecretFunctions f;
        void* library = orvo::open_library_after_first_frame("libsecret-1.so.0");
        if (library == nullptr) {
            return f;
        }
        bool all = orvo::load_symbol(library, f.service_get_sync, "secret_service_get_sync");
        all = orvo::load_symbol(library, f.service_search_sync, "secret_service_search_sync") && all;
        all = orvo::load_symbol(library, f.service_store_sync, "secret_service_store_sync") && all;
        all = orvo::load_symbol(library, f.item_load_secret_sync, "secret_item_load_secret_sync") && all;
        all = orvo::load_symbol(library, f.item_get_secret, "secret_item_get_secret") && all;
        all = orvo::load_symbol(library, f.value_new, "secret_value_new") && all;
        all = orvo::load_symbol(library, f.value_get, "secret_value_get") && all;
        all = orvo::load_symbol(library, f.value_unref, "secret_value_unref") && all;
        f.loaded = all;
        return f;
    }();
    return functions;
}

} // namespace

// The functions after the first are called only once `secret_service_get_sync` succeeded,
// when the table is complete.
extern "C" {

SecretService* secret_service_get_sync(SecretServiceFlags flags, GCancellable* cancellable, GError** error)
{
    const auto& library = secret_library();
    if (!library.loaded) {
        g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "libsecret could not be loaded");
        return nullptr;
    }
    return library.service_get_sync(flags, cancellable, error);
}

GList* secret_service_search_sync(SecretService* service, const SecretSchema* schema, GHashTable* attributes,
    SecretSearchFlags flags, GCancellable* cancellable, GError** error)
{
    return secret_library().service_search_sync(service, schema, attributes, flags, cancellable, error);
}

gboolean secret_service_store_sync(SecretService* service, const SecretSchema* schema, GHashTable* attributes,
    const gchar* collection, const gchar* label, SecretValue* value, GCancellable* cancellable,
    GError** error)
{
    return secret_library().service_store_sync(
        service, schema, attributes, collection, label, value, cancellable, error);
}

gboolean secret_item_load_secret_sync(SecretItem* self, GCancellable* cancellable, GError** error)
{
    return secret_library().item_load_secret_sync(self, cancellable, error);
}

SecretValue* secret_item_get_secret(SecretItem* self)
{
    return secret_library().item_get_secret(self);
}

SecretValue* secret_value_new(const gchar* secret, gssize length, const gchar* content_type)
{
    return secret_library().value_new(secret, length, content_type);
}

const gchar* secret_value_get(SecretValue* value, gsize* length)
{
    return secret_library().value_get(value, length);
}

void secret_value_unref(gpointer value)
{
    secret_library().value_unref(value);
}

} // extern "C"
