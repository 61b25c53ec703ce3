#pragma once

#include <string_view>

namespace entry {

// The proxy resolver GLib would pick, from the session's environment: the GNOME one reads
// the desktop's proxy settings through GSettings and ends the process when their schema is
// not installed (a session whose XDG_DATA_DIRS names only the program's prefix).
enum class ProxyResolverChoice { Default, Direct };

// `desktops`: XDG_CURRENT_DESKTOP (none when unset); `proxy_schema_installed`: whether
// GSettings knows the desktop's proxy schema. Direct when the GNOME resolver would be
// chosen without its schema.
[[nodiscard]] ProxyResolverChoice proxy_resolver_choice(const char* desktops, bool proxy_schema_installed);

// Before any thread starts: where the GNOME proxy resolver would end the process at the first
// stream, GLib is told to connect directly instead (unless the user chose a resolver). The
// desktop's proxy settings cannot be read there anyway.
void avoid_unreadable_proxy_settings();

} // namespace entry
