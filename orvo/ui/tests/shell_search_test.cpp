/*
 * Checks how shell search turns a result address into a ControlInvocation and how the D-Bus names
 * come from the application id. The address splits at its last "/" into a resource and an action,
 * and the invocation gets the given source and "{}" as its arguments. An address with no slash, or
 * with an empty resource or action, gives no invocation. Object paths replace the dots with
 * slashes and the dashes with underscores.
 */
#include "orvo/ui/search/platform_search.hpp"
#include "orvo/ui/search/shell_search_server.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using orvo_ui::control::ControlInvocation;
using orvo_ui::search::invocation_for;
using orvo_ui::search::ShellSearchServer;

TEST(ShellSearch, ActionAddresses_BecomeInvocationsOfTheirResourceAndAction)
{
    struct Case {
        std::string address;
        std::optional<ControlInvocation> expected;
    };
    const Case cases[] = {
        {"lume.video:abc/open", ControlInvocation {"desktop", "lume.video:abc", "open", "{}"}},
        // Resource ids may hold "/" (a channel given by its path); action ids never do.
        {"lume.channel:@a/b/open", ControlInvocation {"desktop", "lume.channel:@a/b", "open", "{}"}},
        {"no-action", std::nullopt},
        {"/open", std::nullopt},
        {"lume.video:abc/", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(invocation_for(c.address, "desktop"), c.expected) << c.address;
    }
}

TEST(ShellSearch, BusNameAndObjectPath_FollowTheApplicationId)
{
    EXPECT_EQ(ShellSearchServer::bus_name_for("so.orvo.lume"), "so.orvo.lume.SearchProvider");
    EXPECT_EQ(ShellSearchServer::object_path_for("so.orvo.lume"), "/so/orvo/lume/SearchProvider");
    // Bus names may hold "-", object paths may not.
    EXPECT_EQ(ShellSearchServer::object_path_for("org.example.my-app"), "/org/example/my_app/SearchProvider");
}

} // namespace
