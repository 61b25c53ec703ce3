#include "action_tree/bindings.hpp"
#include "actions/encode.hpp"
#include "actions/lume_action.hpp"
#include "actions/lume_operation.hpp"

#include <gtest/gtest.h>

namespace {

using actions::LumeAction;
using actions::LumeOperation;

TEST(RegistryBindings, NavigationBindingPerRoute)
{
    struct Case {
        model::Screen route;
        std::optional<std::string_view> action;
    };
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
        auto const json = action_tree::build_control_json(*binding);
        ASSERT_TRUE(json.has_value());
        EXPECT_EQ(*json,
            R"({"action":")" + std::string(*c.action) + R"(","action_type":"lume.operation","payload":)"
                + LumeOperation(LumeOperation::Navigate {c.route}).serialize() + "}");
    }
}

TEST(RegistryBindings, QueueAndSidebar)
{
    model::Library library;
    model::Video video;
    video.id = "v1";
    library.videos.push_back(std::move(video));
    EXPECT_FALSE(action_tree::queue_binding(library, "unknown").has_value());
    auto const queue = action_tree::queue_binding(library, "v1");
    ASSERT_TRUE(queue.has_value());
    EXPECT_EQ(queue->address.encode(), "lume.video:v1#queue");
    auto const json = action_tree::build_control_json(*queue);
    ASSERT_TRUE(json.has_value());
    EXPECT_EQ(*json,
        R"({"action":"queue","action_type":"lume.action","payload":{"SetQueueMembership":{"video_id":"v1","queued":true}}})");

    auto const sidebar = action_tree::toggle_sidebar_binding();
    ASSERT_TRUE(sidebar.has_value());
    EXPECT_EQ(sidebar->address.action, "toggle-sidebar");
    EXPECT_EQ(sidebar->spec.title, "Show or hide navigation");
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
