#include "entry/desktop_environment.hpp"

#include <cstdlib>
#include <gio/gio.h>

namespace entry {
namespace {

constexpr const char* kProxySchema = "org.gnome.system.proxy";

bool proxy_schema_installed()
{
    // None at all when no folder of XDG_DATA_DIRS holds compiled schemas.
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (source == nullptr) {
        return false;
    }
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, kProxySchema, TRUE);
    if (schema == nullptr) {
        return false;
    }
    g_settings_schema_unref(schema);
    return true;
}

} // namespace

ProxyResolverChoice proxy_resolver_choice(bool proxy_schema_installed)
{
    return proxy_schema_installed ? ProxyResolverChoice::Default : ProxyResolverChoice::Direct;
}

void avoid_unreadable_proxy_settings()
{
    if (std::getenv("GIO_USE_PROXY_RESOLVER") != nullptr) {
        return;
    }
    if (proxy_resolver_choice(proxy_schema_installed()) == ProxyResolverChoice::Direct) {
        // GLib's own resolver that connects directly; it is always there.
        setenv("GIO_USE_PROXY_RESOLVER", "dummy", 0);
    }
}

} // namespace entry
