// What the program sets in its environment before it starts: a proxy resolver GLib can use
// where the desktop's proxy settings cannot be read.

#include "entry/desktop_environment.hpp"

#include <gtest/gtest.h>

namespace {

using entry::ProxyResolverChoice;

TEST(EntryDesktopEnvironment, DirectOnlyWhereTheGnomeResolverWouldFindNoSchema)
{
    struct Case {
        const char* desktops;
        bool schema;
        ProxyResolverChoice expected;
    };
    const Case cases[] = {
        {"GNOME", false, ProxyResolverChoice::Direct},
        {"ubuntu:GNOME", false, ProxyResolverChoice::Direct}, // a list of desktops
        {"GNOME", true, ProxyResolverChoice::Default},
        {"KDE", false, ProxyResolverChoice::Default},
        {nullptr, false, ProxyResolverChoice::Default},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.desktops != nullptr ? c.desktops : "unset");
        EXPECT_EQ(entry::proxy_resolver_choice(c.desktops, c.schema), c.expected);
    }
}

} // namespace
