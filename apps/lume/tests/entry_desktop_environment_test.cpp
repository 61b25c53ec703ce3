// What the program sets in its environment before it starts: a proxy resolver GLib can use
// where the desktop's proxy settings cannot be read.

#include "entry/desktop_environment.hpp"

#include <gtest/gtest.h>

namespace {

using entry::ProxyResolverChoice;

// GLib makes the GNOME resolver on every desktop, so the schema alone decides.
TEST(EntryDesktopEnvironment, DirectWhereverTheProxySchemaIsMissing)
{
    EXPECT_EQ(entry::proxy_resolver_choice(false), ProxyResolverChoice::Direct);
    EXPECT_EQ(entry::proxy_resolver_choice(true), ProxyResolverChoice::Default);
}

} // namespace
