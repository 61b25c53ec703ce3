// A channel a device sent by its address is the channel the watch page shows: the button says
// Subscribed, one click leaves it in the library, the shared document and what devices are
// sent, and a second click subscribes again by its id.

#include "app_test_support.hpp"
#include "screens_test_support.hpp"
#include "sync/sync_snapshot.hpp"

#include <gtest/gtest.h>

namespace {

constexpr auto kAlpha = "UCalphaChannel00000000ab";

void add_alpha(model::Library& library)
{
    model::Channel alpha;
    alpha.id = kAlpha;
    alpha.name = "Alpha";
    alpha.handle = "@AlphaChan";
    alpha.seed = kAlpha;
    library.channels.push_back(alpha);
    model::Video video;
    video.id = "alphaVideo1";
    video.title = "Alpha's video";
    video.channel_id = kAlpha;
    video.channel_name = "Alpha";
    video.duration = 754;
    library.videos.push_back(video);
}

TEST(AppSubscriptionSpellings, AnImportedAddressIsTheChannelOnTheWatchPage)
{
    app_test::AppHarness harness;
    auto& app = harness.app();
    add_alpha(app.library_mut());
    device_sync::SyncSnapshot pulled;
    pulled.channels = {"https://www.youtube.com/@alphachan"};
    app.apply_pulled_snapshot(pulled);
    harness.intent(widgets::UiIntent {widgets::UiIntent::Navigate {model::Screen::watch("alphaVideo1")}});
    harness.frame();
    ASSERT_EQ(app.library().subscriptions.size(), 1u);
    EXPECT_NE(app.library().subscriptions.front(), kAlpha);
    auto* button = harness.find("subscribe_btn");
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(screens_test::has_text(*button, "Subscribed"));

    harness.click("subscribe_btn");
    EXPECT_FALSE(app.library().is_subscribed(kAlpha));
    EXPECT_TRUE(app.library().subscriptions.empty());
    EXPECT_TRUE(device_sync::SyncSnapshot::capture(app.library()).channels.empty());
    EXPECT_TRUE(screens_test::has_text(*harness.find("subscribe_btn"), "Subscribe"));
    // The shared document agrees: mirroring it again brings nothing back.
    harness.intent(widgets::UiIntent {widgets::UiIntent::Navigate {model::Screen::home()}});
    harness.frame();
    EXPECT_TRUE(app.library().subscriptions.empty());

    harness.intent(widgets::UiIntent {widgets::UiIntent::ToggleSubscription {kAlpha}});
    harness.frame();
    EXPECT_EQ(app.library().subscriptions, (std::vector<std::string> {kAlpha}));
    EXPECT_EQ(device_sync::SyncSnapshot::capture(app.library()).channels,
        (std::vector<std::string> {"https://youtube.com/@AlphaChan"}));
}

TEST(AppSubscriptionSpellings, AVideoWithoutAChannelOffersNoSubscribe)
{
    app_test::AppHarness harness;
    auto& app = harness.app();
    model::Video orphan;
    orphan.id = "orphanVideo";
    orphan.title = "Owner unread";
    orphan.channel_name = std::string(model::unknown_channel_name);
    app.library_mut().videos.push_back(orphan);
    harness.intent(widgets::UiIntent {widgets::UiIntent::Navigate {model::Screen::watch("orphanVideo")}});
    harness.frame();
    ASSERT_NE(harness.find("watch_title"), nullptr);
    EXPECT_EQ(harness.find("subscribe_btn"), nullptr);
    const auto before = app.library().subscriptions;
    harness.intent(widgets::UiIntent {widgets::UiIntent::ToggleSubscription {""}});
    EXPECT_EQ(app.library().subscriptions, before);
}

} // namespace
