// One channel, however its subscription is spelled (its id, its handle in any case, an address
// on any of the service's hosts, several of them at once), is one channel: subscribed, one
// Subscriptions row, one action, one address sent to devices, and one click (or one action of
// the action tree) to leave it.

#include "action_tree/action_tree.hpp"
#include "actions/dispatch.hpp"
#include "actions/lume_action.hpp"
#include "actions/lume_action_operation.hpp"
#include "actions/read_library_document.hpp"
#include "app_test_support.hpp"
#include "library_commands_support.hpp"
#include "model/channel_identity.hpp"
#include "model/library.hpp"
#include "orvo/actions/action_host.hpp"
#include "sync/sync_snapshot.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Entries = std::vector<std::string>;

constexpr auto kId = "UCalphaChannel00000000ab";

model::Library library_with(Entries subscriptions)
{
    model::Library library;
    model::Channel channel;
    channel.id = kId;
    channel.name = "Alpha";
    channel.handle = "@AlphaChan";
    channel.seed = kId;
    library.channels.push_back(channel);
    model::Channel other = channel;
    other.id = "UCotherChannel0000000000";
    other.name = "Other";
    other.handle = "@other";
    library.channels.push_back(other);
    library.subscriptions = std::move(subscriptions);
    return library;
}

// The encoded subscribe action of Alpha in the action tree; empty when there is none.
std::string subscribe_action(const model::Library& library)
{
    auto const tree = action_tree::application_resource(library, model::Screen::home());
    const auto* known = tree.find_child("lume.library");
    const auto* creators = known != nullptr ? known->find_child("lume.creators") : nullptr;
    const auto* alpha
        = creators != nullptr ? creators->find_child(std::string("lume.channel:") + kId) : nullptr;
    const auto* action = alpha != nullptr ? alpha->find_action("subscribe") : nullptr;
    return action != nullptr ? action->encoded.json : std::string();
}

// The titles of the action tree's subscription entries.
std::vector<std::string> subscription_titles(const model::Library& library)
{
    auto const tree = action_tree::application_resource(library, model::Screen::home());
    const auto* known = tree.find_child("lume.library");
    const auto* subscriptions = known != nullptr ? known->find_child("lume.subscriptions") : nullptr;
    std::vector<std::string> titles;
    if (subscriptions != nullptr)
        for (auto const& child : subscriptions->children)
            titles.push_back(child.title);
    return titles;
}

// The pushed addresses that name Alpha, and how many addresses were pushed in all.
std::size_t pushed_alpha(const model::Library& library, std::size_t& all)
{
    auto const snapshot = device_sync::SyncSnapshot::capture(library);
    auto const alpha_keys = model::entry_identity_keys(library, kId);
    all = snapshot.channels.size();
    std::size_t named = 0;
    for (auto const& address : snapshot.channels) {
        auto identity = model::channel_identity(address);
        if (identity && std::ranges::find(alpha_keys, identity->key) != alpha_keys.end())
            ++named;
    }
    return named;
}

// The subscriptions the shared document holds after the stored entries were subscribed and
// then the action tree's subscribe action of Alpha was carried out, as the running
// application decodes it against its library.
Entries after_subscribe_action(const model::Library& library)
{
    auto host = orvo::actions::ActionHost::in_memory();
    auto dispatch = [&](const orvo::actions::DocumentOperation& operation) {
        return host.dispatch_operation(actions::lume_action_type, operation, {"Test", std::nullopt, "test"});
    };
    for (auto const& entry : library.subscriptions) {
        EXPECT_TRUE(
            dispatch(actions::LumeActionOperation(actions::LumeAction::SetSubscription {entry, true})));
    }
    auto const operation
        = actions::decode_document_action_for(actions::lume_action_type, subscribe_action(library), library);
    EXPECT_TRUE(operation.has_value());
    if (operation) {
        EXPECT_TRUE(dispatch(**operation));
    }
    model::Library mirror = library_with({});
    actions::read_library_document(mirror, host.document());
    return mirror.subscriptions.items();
}

TEST(ChannelSpellings, EverySpellingIsOneChannelEverywhere)
{
    const std::vector<Entries> spellings {
        {kId},
        {"@AlphaChan"},
        {"@alphachan"},
        {"https://youtube.com/@AlphaChan"},
        {"https://www.youtube.com/@alphachan/videos"},
        {std::string("https://m.youtube.com/channel/") + kId},
        {std::string("http://youtube.com/channel/") + kId + "/"},
        {kId, "https://youtube.com/@AlphaChan"},
        {"@alphachan", std::string("https://www.youtube.com/channel/") + kId, "@ALPHACHAN"},
    };
    for (auto const& stored : spellings) {
        SCOPED_TRACE(::testing::PrintToString(stored));
        model::Library library = library_with(stored);
        library.subscriptions.push_back("UCotherChannel0000000000");

        EXPECT_TRUE(library.is_subscribed(kId));
        EXPECT_EQ(library.subscription_entries(kId), stored);
        auto rows = library.subscribed_channels();
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0]->id, kId);
        EXPECT_EQ(rows[0]->name, "Alpha");
        std::size_t all = 0;
        EXPECT_EQ(pushed_alpha(library, all), 1u);
        EXPECT_EQ(all, 2u);
        EXPECT_EQ(subscribe_action(library),
            actions::LumeAction(actions::LumeAction::SetSubscription {stored[0], false}).serialize().dump());

        EXPECT_EQ(subscription_titles(library).front(), "Alpha");

        // The action tree's action leaves the channel in every spelling, as the button does.
        auto const left = after_subscribe_action(library);
        EXPECT_EQ(left, (Entries {"UCotherChannel0000000000"}));

        // One click leaves the channel in every spelling; the other channel stays.
        library_commands_test::press_subscribe(library, kId);
        EXPECT_FALSE(library.is_subscribed(kId));
        EXPECT_EQ(library.subscriptions, (Entries {"UCotherChannel0000000000"}));
        EXPECT_EQ(library.subscribed_channels().size(), 1u);
        EXPECT_EQ(pushed_alpha(library, all), 0u);
        EXPECT_EQ(subscribe_action(library),
            actions::LumeAction(actions::LumeAction::SetSubscription {kId, true}).serialize().dump());

        // The second click subscribes by the id.
        library_commands_test::press_subscribe(library, kId);
        EXPECT_TRUE(library.is_subscribed(kId));
        EXPECT_EQ(library.subscriptions, (Entries {kId, "UCotherChannel0000000000"}));
        EXPECT_EQ(library.subscribed_channels().size(), 2u);
        EXPECT_EQ(pushed_alpha(library, all), 1u);
    }
}

// The same through the window's path: the platform routes the creator's subscribe action of
// the running application's action tree into the shared document.
TEST(ChannelSpellings, TheRunningApplicationsActionLeavesEverySpelling)
{
    auto host = std::make_shared<orvo::actions::ActionHost>(orvo::actions::ActionHost::in_memory());
    orvo_ui::app::App platform(host);
    entry::register_actions(platform);
    const Entries stored {
        "@alphachan", "UCotherChannel0000000000", std::string("https://www.youtube.com/channel/") + kId};
    for (auto const& entry : stored) {
        ASSERT_TRUE(host->dispatch_operation(actions::lume_action_type,
            actions::LumeActionOperation(actions::LumeAction::SetSubscription {entry, true}),
            {"Test", std::nullopt, "test"}));
    }
    app_test::AppHarness harness(1280, 800, [&](app::LumeApp& app) { app.with_action_host(host); });
    auto& library = harness.app().library_mut();
    library.channels = library_with({}).channels;
    harness.frame();
    ASSERT_TRUE(harness.app().library().is_subscribed(kId));
    ASSERT_EQ(harness.app().library().subscriptions.size(), 3u);

    auto const routed = orvo_ui::launch::route_control_invocation(platform, harness.app(),
        orvo_ui::control::ControlInvocation {"test", std::string("lume.channel:") + kId, "subscribe", "{}"});
    ASSERT_TRUE(routed.has_value()) << routed.error();
    harness.frame();
    EXPECT_FALSE(harness.app().library().is_subscribed(kId));
    EXPECT_EQ(harness.app().library().subscriptions, (Entries {"UCotherChannel0000000000"}));
}

TEST(ChannelSpellings, IdsKeepTheirCaseAndOtherChannelsStayApart)
{
    const std::vector<Entries> not_alpha {
        {"ucalphachannel00000000ab"},
        {"@alphachan2"},
        {"https://youtube.com/@other"},
        {"https://example.com/@AlphaChan"},
    };
    for (auto const& stored : not_alpha) {
        SCOPED_TRACE(::testing::PrintToString(stored));
        model::Library library = library_with(stored);
        EXPECT_FALSE(library.is_subscribed(kId));
        library_commands_test::press_subscribe(library, kId);
        // Subscribing adds the id and keeps what was stored.
        auto expected = stored;
        expected.push_back(kId);
        std::ranges::sort(expected);
        EXPECT_EQ(library.subscriptions, expected);
    }
}

// Handles ignore case beyond ASCII too, the letters that lower-case into ASCII among them: the
// stored spellings are the channel's, one row, or not (a decomposed letter is another handle).
TEST(ChannelSpellings, HandlesMatchIgnoringCaseBeyondAscii)
{
    struct Case {
        const char* handle;
        Entries stored;
        bool theirs;
    };
    const Case cases[] = {
        {"@\xC3\x9Cn\xC3\xAF", {"@\xC3\xBCN\xC3\x8F", "https://www.youtube.com/@\xC3\xBCn\xC3\xAF"}, true},
        // The Kelvin sign lower-cases to an ASCII k.
        {"@\xE2\x84\xAA"
         "elvin",
            {"@kelvin", "@KELVIN"}, true},
        {"@kelvin",
            {"@\xE2\x84\xAA"
             "ELVIN"},
            true},
        {"@\xC3\x9Cn\xC3\xAF", {"@uni", "@u\xCC\x88ni"}, false},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.handle);
        model::Library library = library_with(c.stored);
        library.channels.update(kId, [&](model::Channel& channel) { channel.handle = c.handle; });
        EXPECT_EQ(library.is_subscribed(kId), c.theirs);
        EXPECT_EQ(library.subscribed_channels().size(), c.theirs ? 1u : c.stored.size());
        EXPECT_EQ(library.subscription_entries(kId), c.theirs ? c.stored : Entries {});
    }
}

TEST(ChannelSpellings, AnEmptyChannelIsNeverSubscribedStoredOrPushed)
{
    model::Library library = library_with({"", kId});
    library.subscription_changes[""] = 100;
    EXPECT_FALSE(library.is_subscribed(""));
    EXPECT_FALSE(action_tree::subscribe_action(library, model::SubscriptionIndex(library), "").has_value());
    EXPECT_EQ(library.subscribed_channels().size(), 1u);

    auto const snapshot = device_sync::SyncSnapshot::capture(library);
    EXPECT_EQ(snapshot.channels, (Entries {"https://youtube.com/@AlphaChan"}));
    EXPECT_TRUE(snapshot.removals.empty());
}

} // namespace
