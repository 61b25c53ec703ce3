/*
 * Tests the bindings that tie on-screen controls to registry actions. Navigation rail entries, the
 * sidebar toggle and a video's queue button each resolve to an address in the action tree and
 * build invocation JSON made of the action name, the action type and the payload. It also checks
 * decode_operation, which reads a payload only for the lume.operation type, and the operation
 * argument handler, which builds a PairDevice from an invite argument.
 */
#include "action_tree/action_tree.hpp"
#include "action_tree/bindings.hpp"
#include "actions/encode.hpp"
#include "actions/lume_action.hpp"
#include "actions/lume_operation.hpp"
#include "orvo/actions/action_args.hpp"

#include <gtest/gtest.h>

namespace {

using actions::LumeAction;
using actions::LumeOperation;

// The invocation JSON a bound control builds, or the framework's error.
std::string control_json(const std::optional<orvo::actions::ActionBinding>& binding)
{
    // No binding maps to an empty string. A build error maps to its log text, so a failed
    // comparison shows the framework's error.
    if (!binding)
        return "";
    auto const json = action_tree::build_control_json(*binding);
    return json ? *json : json.error().log_text();
}

// A rail entry's binding per route: the navigation action of each routed screen, none for the
// others; its invocation becomes the Navigate operation of the route. The rail toggle's is the
// sidebar's toggle.
TEST(RegistryBindings, NavigationBindingPerRoute)
{
    struct Case {
        model::Screen route;
        std::optional<std::string_view> action;
    };
    // Screens that carry text (watch, channel, playlist, search) have no rail entry and so no
    // binding.
    for (auto const& c : std::vector<Case> {
             {model::Screen::home(), "home"},
             {model::Screen::trending(), "trending"},
             {model::Screen::subscriptions(), "subscriptions"},
             {model::Screen::queue(), "queue"},
             {model::Screen::history(), "history"},
             {model::Screen::settings(), "settings"},
             {model::Screen::watch("v"), std::nullopt},
             {model::Screen::channel("c"), std::nullopt},
             {model::Screen::playlist("p"), std::nullopt},
             {model::Screen::search("q"), std::nullopt},
         }) {
        auto const binding = action_tree::navigation_binding(c.route);
        ASSERT_EQ(binding.has_value(), c.action.has_value());
        if (!binding)
            continue;
        EXPECT_EQ(binding->address.resource, "lume.navigation");
        EXPECT_EQ(binding->address.action, *c.action);
        // The payload is the Navigate operation's own serialization, embedded unchanged in the
        // invocation.
        EXPECT_EQ(control_json(binding),
            R"({"action":")" + std::string(*c.action) + R"(","action_type":"lume.operation","payload":)"
                + LumeOperation(LumeOperation::Navigate {c.route}).serialize() + "}");
    }
    // Exactly the routed screens, and the sidebar's toggle.
    EXPECT_EQ(action_tree::navigation_resource().actions.size(), 7U);
    // The toggle lives on the same navigation resource, so it is not counted among the seven route
    // actions.
    auto const toggle = action_tree::toggle_sidebar_binding();
    ASSERT_TRUE(toggle.has_value());
    EXPECT_EQ(toggle->spec.title, "Show or hide navigation");
    EXPECT_EQ(control_json(toggle),
        R"({"action":"toggle-sidebar","action_type":"lume.operation","payload":"ToggleSidebar"})");
}

// A queue button's binding: the queue action of a video the library knows, none for another.
TEST(RegistryBindings, QueueBindingOfAKnownVideo)
{
    model::Library library;
    model::Video video;
    video.id = "v1";
    library.videos.push_back(std::move(video));
    // A video id missing from library.videos yields no binding.
    EXPECT_FALSE(action_tree::queue_binding(library, "unknown").has_value());
    auto const binding = action_tree::queue_binding(library, "v1");
    ASSERT_TRUE(binding.has_value());
    EXPECT_EQ(binding->address.resource, "lume.video:v1");
    EXPECT_EQ(binding->spec.title, "Add to queue");
    // v1 is not in the queue, so the button's payload sets membership to true.
    EXPECT_EQ(control_json(binding),
        R"({"action":"queue","action_type":"lume.action","payload":{"SetQueueMembership":{"video_id":"v1","queued":true}}})");
}

TEST(RegistryBindings, DecodeOperation)
{
    // A type other than lume.operation gives an empty outer optional even for text that would
    // parse.
    EXPECT_FALSE(actions::decode_operation("lume.action", R"("TogglePlayback")").has_value());
    auto const decoded = actions::decode_operation("lume.operation", R"({"OpenVideo":{"video_id":"v"}})");
    ASSERT_TRUE(decoded.has_value() && decoded->has_value());
    EXPECT_EQ(**decoded, LumeOperation(LumeOperation::OpenVideo {"v"}));
    // A known type with a bad payload gives an outer value holding an error that carries the
    // reader's message.
    auto const bad = actions::decode_operation("lume.operation", R"({"OpenVideo":{}})");
    ASSERT_TRUE(bad.has_value());
    ASSERT_FALSE(bad->has_value());
    EXPECT_NE(bad->error().find("missing field `video_id`"), std::string::npos);
}

TEST(RegistryBindings, OperationHandlerRefusesActionsOfAnotherType)
{
    // The handler refuses any type but lume.operation with Kind::Refused. For lume.operation it
    // builds PairDevice from the "invite" argument; the "{}" JSON it is handed does not appear in
    // the result.
    auto const handler = actions::operation_args();
    orvo::json::Value args = orvo::json::Value::object();
    args.push_member("invite", orvo::json::Value("x"));
    auto const refused = handler({"lume.action", "{}"}, orvo::actions::ActionArgs(args));
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().kind, orvo::actions::ActionError::Kind::Refused);
    auto const built = handler({"lume.operation", "{}"}, orvo::actions::ActionArgs(args));
    ASSERT_TRUE(built.has_value());
    EXPECT_EQ(built->json, R"({"PairDevice":{"invite":"x"}})");
}

} // namespace
