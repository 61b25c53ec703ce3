/*
 * Checks the channel page, the channel meta line and the playlist page. Tests build a library,
 * render the page for one channel or playlist id at width 1280, and check its texts, its video
 * cards, the intents from its buttons, and the fallback shown when the id is unknown.
 */
#include "screens/channel.hpp"
#include "screens_test_support.hpp"

#include <gtest/gtest.h>

namespace {

using namespace screens_test;
using widgets::UiIntent;

TEST(ChannelScreen, UnknownChannelShowsNotFound)
{
    const auto theme = theme_at(1.0);
    Screen screen(
        screens::channel(empty_library(), theme, widgets::new_intent_queue(), nullptr, "UCx"), theme, 1280);
    EXPECT_TRUE(has_text(screen.root(), "Channel not found"));
}

// The handle and the subscriber count are joined by a bullet padded with two spaces on each side
// only when both exist. Zero subscribers counts as none, and 1,200,000 becomes "1.2M subscribers".
TEST(ChannelMetaLine, NoBulletWithoutBothParts)
{
    struct Case {
        std::string handle;
        std::uint64_t subscribers;
        std::string_view line;
    };
    const Case cases[] = {
        {"@maker", 1'200'000, "@maker  •  1.2M subscribers"},
        {"@maker", 0, "@maker"},
        {"", 1'200'000, "1.2M subscribers"},
        {"", 0, ""},
    };
    for (const Case& c : cases) {
        model::Channel creator = channel("UC1", "Maker");
        creator.handle = c.handle;
        creator.subscribers = c.subscribers;
        EXPECT_EQ(screens::channel_meta_line(creator), c.line);
    }
}

TEST(ChannelScreen, HeaderSubscribeButtonAndVideos)
{
    model::Library library = empty_library();
    library.channels = {channel("UC1", "Maker", true), channel("UC2", "Other")};
    library.channels.update_at(0, [&](auto& r) { r.description = "Things we make."; });
    library.videos = {video("v1", "One", "UC1"), video("v2", "Two", "UC2"), video("v3", "Three", "UC1")};
    const auto theme = theme_at(1.0);
    auto queue = widgets::new_intent_queue();
    for (const bool subscribed : {false, true}) {
        // The same channel page is built once unsubscribed and once subscribed, so the button
        // label must swap while everything else stays.
        library.subscriptions = subscribed ? std::vector<std::string> {"UC1"} : std::vector<std::string> {};
        Screen screen(screens::channel(library, theme, queue, nullptr, "UC1"), theme, 1280);
        EXPECT_TRUE(has_text(screen.root(), "Maker"));
        EXPECT_FALSE(has_text(screen.root(), "Other"));
        EXPECT_TRUE(has_text(screen.root(), subscribed ? "Subscribed" : "Subscribe"));
        EXPECT_FALSE(has_text(screen.root(), subscribed ? "Subscribe" : "Subscribed"));
        EXPECT_TRUE(has_text(screen.root(), "Things we make."));
        std::vector<std::string> cards;
        for (Widget* card : find_prefixed(screen.root(), "video_card_")) {
            cards.emplace_back(*card->id());
        }
        // Only UC1's videos appear, in library order, so v2 from UC2 is left out.
        EXPECT_EQ(cards, (std::vector<std::string> {"video_card_v1", "video_card_v3"}));
        // The subscribe button is found by its accessible name; in both states a click must raise
        // ToggleSubscription for UC1.
        for (Widget* flex : of_kind(screen.root(), "Flex")) {
            const auto node = flex->accessibility();
            if (node && (node->name == "Subscribe" || node->name == "Subscribed")) {
                screen.click(*flex);
            }
        }
        EXPECT_EQ(
            widgets::take_intents(queue), (std::vector {UiIntent {UiIntent::ToggleSubscription {"UC1"}}}));
    }
    // A channel the library does not know has no header, no button and no grid.
    Screen unknown(screens::channel(library, theme, queue, nullptr, "UC9"), theme, 1280);
    EXPECT_EQ(texts(unknown.root()), (std::vector<std::string> {"Channel not found"}));
    EXPECT_FALSE(unknown.has("video_grid"));
    // A known channel with no videos gets its header and an empty grid, no empty state.
    library.channels.push_back(channel("UC9", "Quiet"));
    Screen quiet(screens::channel(library, theme, queue, nullptr, "UC9"), theme, 1280);
    EXPECT_TRUE(has_text(quiet.root(), "Quiet"));
    EXPECT_TRUE(has_text(quiet.root(), "Subscribe"));
    EXPECT_FALSE(has_text(quiet.root(), "Channel not found"));
    EXPECT_TRUE(quiet.get("video_grid").children().empty());
}

// The playlist's video_count of 120 is set on its own and does not follow how many ids are given.
model::Library playlist_library(std::vector<std::string> ids)
{
    model::Library library = empty_library();
    library.videos = {video("v1", "One", "c"), video("v2", "Two", "c"), video("v3", "Three", "c")};
    model::Playlist playlist;
    playlist.id = "PL1";
    playlist.title = "Mix";
    playlist.channel_name = "Curator";
    playlist.video_count = 120;
    playlist.video_ids = std::move(ids);
    library.playlists = {playlist};
    return library;
}

TEST(PlaylistScreen, CountFieldKnownRowsAndPlayAll)
{
    const auto theme = theme_at(1.0);
    auto queue = widgets::new_intent_queue();
    const model::Library library = playlist_library({"v2", "ghost", "v1", "v3"});
    // Of the four ids, ghost has no video and is skipped, which gives three rows. The header's
    // count comes from video_count, not from the ids.
    Screen screen(screens::playlist(library, theme, queue, nullptr, "PL1"), theme, 1280);
    EXPECT_TRUE(screen.has("playlist_page"));
    EXPECT_TRUE(has_text(screen.root(), "Curator  •  120 videos"));
    EXPECT_EQ(of_kind(screen.root(), "Thumbnail").size(), 4u); // the header picture and three rows
    // Play all must open the first known id in playlist order, v2, not the first library video.
    screen.click("playlist_play");
    EXPECT_EQ(widgets::take_intents(queue), (std::vector {UiIntent {UiIntent::OpenVideo {"v2"}}}));

    // With no known ids, the page shows a loading text, keeps the header and offers no play
    // button.
    Screen waiting(screens::playlist(playlist_library({"ghost"}), theme, queue, nullptr, "PL1"), theme, 1280);
    EXPECT_TRUE(has_text(waiting.root(), "Loading playlist…"));
    EXPECT_TRUE(has_text(waiting.root(), "Mix"));
    EXPECT_TRUE(has_text(waiting.root(), "Curator  •  120 videos"));
    EXPECT_FALSE(waiting.has("playlist_play"));

    model::Library unknown = playlist_library({"v1"});
    // With no count known, the header shows the curator alone, with no bullet and no "0 videos".
    unknown.playlists.update_at(0, [&](auto& r) { r.video_count = std::nullopt; });
    Screen without_count(screens::playlist(unknown, theme, queue, nullptr, "PL1"), theme, 1280);
    EXPECT_TRUE(has_text(without_count.root(), "Curator"));
    EXPECT_FALSE(has_text(without_count.root(), "Curator  •  0 videos"));

    Screen missing(screens::playlist(empty_library(), theme, queue, nullptr, "PL1"), theme, 1280);
    EXPECT_TRUE(has_text(missing.root(), "Playlist unavailable"));
}

} // namespace
