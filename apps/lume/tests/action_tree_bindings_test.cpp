#include "action_tree/action_tree.hpp"
#include "actions/encode.hpp"
#include "actions/lume_action.hpp"
#include "actions/lume_operation.hpp"
#include "model/screen_info.hpp"
#include "orvo/actions/action_args.hpp"

#include <gtest/gtest.h>

namespace {

using actions::LumeAction;
using actions::LumeOperation;

// The JSON an invocation of the action builds with no arguments, as the platform's routing
// builds it.
std::string invocation_json(const orvo::actions::Resource& resource, std::string_view action)
{
    const auto* spec = resource.find_action(action);
    if (spec == nullptr)
        return "";
    auto const json = spec->build_json(orvo::actions::ActionArgs(orvo::json::Value::object()));
    return json ? *json : json.error().log_text();
}

// What the navigation actions hand to the platform: an outside caller's invocation becomes the
// Navigate operation of the route.
TEST(RegistryBindings, NavigationActionPerRoute)
{
    struct Case {
        model::Screen route;
        std::optional<std::string_view> action;
    };
    auto const navigation = action_tree::navigation_resource();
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
        auto const action_id = model::screen_info(c.route.kind).action_id;
        ASSERT_EQ(!action_id.empty(), c.action.has_value());
        if (!c.action)
            continue;
        EXPECT_EQ(action_id, *c.action);
        EXPECT_EQ(invocation_json(navigation, *c.action),
            R"({"action":")" + std::string(*c.action) + R"(","action_type":"lume.operation","payload":)"
                + LumeOperation(LumeOperation::Navigate {c.route}).serialize() + "}");
    }
    // Exactly the routed screens, and the sidebar's toggle.
    EXPECT_EQ(navigation.actions.size(), 7U);
    EXPECT_EQ(invocation_json(navigation, "toggle-sidebar"),
        R"({"action":"toggle-sidebar","action_type":"lume.operation","payload":"ToggleSidebar"})");
    EXPECT_EQ(navigation.find_action("toggle-sidebar")->title, "Show or hide navigation");
}

TEST(RegistryBindings, QueueActionOfAKnownVideo)
{
    model::Library library;
    model::Video video;
    video.id = "v1";
    library.videos.push_back(std::move(video));
    EXPECT_FALSE(action_tree::video_resource(library, "unknown", false).has_value());
    auto const resource = action_tree::video_resource(library, "v1", false);
    ASSERT_TRUE(resource.has_value());
    EXPECT_EQ(resource->id, "lume.video:v1");
    EXPECT_EQ(invocation_json(*resource, "queue"),
        R"({"action":"queue","action_type":"lume.action","payload":{"SetQueueMembership":{"video_id":"v1","queued":true}}})");
}

TEST(RegistryBindings, DecodeOperation)
{
    EXPECT_FALSE(actions::decode_operation("lume.action", R"("TogglePlayback")").has_value());
    auto const decoded = actions::decode_operation("lume.operation", R"({"OpenVideo":{"video_id":"v"}})");
    ASSERT_TRUE(decoded.has_value() && decoded->has_value());
    EXPECT_EQ(**decoded, LumeOperation(LumeOperation::OpenVideo {"v"}));
    auto const bad = actions::decode_operation("lume.operation", R"({"OpenVideo":{}})");
    ASSERT_TRUE(bad.has_value());
    ASSERT_FALSE(bad->has_value());
    EXPECT_NE(bad->error().find("missing field `video_id`"), std::string::npos);
}

TEST(RegistryBindings, OperationHandlerRefusesActionsOfAnotherType)
{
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
