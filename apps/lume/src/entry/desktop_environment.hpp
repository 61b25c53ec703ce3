#pragma once

namespace entry {

// The proxy resolver GLib is to use. GLib makes every proxy resolver it has to ask whether it
// can serve, whatever the desktop; the GNOME one reads the desktop's proxy settings through
// GSettings as it is made, and ends the process when no schema is installed (a session whose
// XDG_DATA_DIRS names only the program's prefix).
enum class ProxyResolverChoice { Default, Direct };

// `proxy_schema_installed`: whether GSettings knows the desktop's proxy schema. Direct without
// it, on every desktop.
[[nodiscard]] ProxyResolverChoice proxy_resolver_choice(bool proxy_schema_installed);

// Before any thread starts: where the GNOME proxy resolver would end the process at the first
// stream, GLib is told to connect directly instead (unless the user chose a resolver). The
// desktop's proxy settings cannot be read there anyway.
void avoid_unreadable_proxy_settings();

} // namespace entry
