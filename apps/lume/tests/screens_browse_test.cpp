/*
 * Checks the home, trending and subscriptions screens. Each test builds a library and renders the
 * screen at width 1280. It then reads back the video cards by their "video_card_" id prefix, along
 * with the texts shown and the intents that clicks raise. Home is checked for how it picks its
 * body from the library's state; trending for its sort order; subscriptions for merging duplicate
 * entries into one channel tile.
 */
#include "screens/browse.hpp"
#include "screens_test_support.hpp"

#include <gtest/gtest.h>

namespace {

using namespace screens_test;
using widgets::UiIntent;

// Returns the card ids in the order find_prefixed yields them, which the tests treat as the
// on-screen order.
std::vector<std::string> card_ids(Widget& root)
{
    std::vector<std::string> ids;
    for (Widget* card : find_prefixed(root, "video_card_")) {
        ids.emplace_back(*card->id());
    }
    return ids;
}

// The cases imply an order of precedence for the body: videos beat loading, loading (12 skeleton
// cards) beats an error, an error beats being offline, and being offline beats the plain empty
// text.
TEST(Home, BodyFollowsVideosLoadingErrorAndConnection)
{
    struct Case {
        const char* name;
        bool videos;
        bool loading;
        std::optional<std::string> error;
        std::string connection;
        std::string_view shows; // a text of the body, or "" for the grid
        std::size_t cards;
    };
    const Case cases[] = {
        {"videos win", true, true, "timed out", "Offline (no network)", "", 2},
        {"loading", false, true, "timed out", "Offline", "", 12},
        {"error", false, false, "timed out", "Offline", "Home refresh delayed", 0},
        {"offline", false, false, std::nullopt, "Offline (no network)", "You're offline", 0},
        {"offline anywhere", false, false, std::nullopt, "yt-dlp: OFFLINE mode", "You're offline", 0},
        {"nothing", false, false, std::nullopt, "sample data", "Nothing to show yet", 0},
    };
    const auto theme = theme_at(1.0);
    for (const Case& c : cases) {
        model::Library library = empty_library();
        if (c.videos) {
            library.videos = {video("a", "A", "c"), video("b", "B", "c")};
        }
        library.trending_loading = c.loading;
        library.trending_error = c.error;
        library.connection = c.connection;
        // The body must show the error text itself, not only a generic heading.
        Screen screen(screens::home(library, theme, widgets::new_intent_queue(), nullptr), theme, 1280);
        EXPECT_TRUE(has_text(screen.root(), "Home")) << c.name;
        if (c.shows.empty()) {
            ASSERT_TRUE(screen.has("video_grid")) << c.name;
            EXPECT_EQ(screen.get("video_grid").children().size(), c.cards) << c.name;
        } else {
            EXPECT_FALSE(screen.has("video_grid")) << c.name;
            EXPECT_TRUE(has_text(screen.root(), c.shows)) << c.name;
        }
    }
    model::Library failed = empty_library();
    failed.trending_error = "The feed timed out.";
    Screen screen(screens::home(failed, theme, widgets::new_intent_queue(), nullptr), theme, 1280);
    EXPECT_TRUE(has_text(screen.root(), "The feed timed out."));
}

TEST(Home, CardsInLibraryOrderOpenTheirVideo)
{
    model::Library library = empty_library();
    // Views are 1 and 999, yet z stays first: home keeps library order and does not sort.
    library.videos = {video("z", "Zed", "c", 1), video("a", "Ay", "c", 999)};
    const auto theme = theme_at(1.0);
    auto queue = widgets::new_intent_queue();
    Screen screen(screens::home(library, theme, queue, nullptr), theme, 1280);
    EXPECT_EQ(card_ids(screen.root()), (std::vector<std::string> {"video_card_z", "video_card_a"}));
    screen.click("video_card_a");
    EXPECT_EQ(widgets::take_intents(queue), (std::vector {UiIntent {UiIntent::OpenVideo {"a"}}}));
}

TEST(Trending, ByViewsHighestFirstAndStableOnTies)
{
    model::Library library = empty_library();
    // a and b tie at 100 views and must keep their library order, behind top (101) and ahead of
    // low (5).
    library.videos = {video("low", "L", "c", 5), video("a", "A", "c", 100), video("b", "B", "c", 100),
        video("top", "T", "c", 101)};
    const auto theme = theme_at(1.0);
    Screen screen(screens::trending(library, theme, widgets::new_intent_queue(), nullptr), theme, 1280);
    EXPECT_EQ(card_ids(screen.root()),
        (std::vector<std::string> {"video_card_top", "video_card_a", "video_card_b", "video_card_low"}));
    EXPECT_TRUE(has_text(screen.root(), "Most-watched right now"));

    Screen empty(
        screens::trending(empty_library(), theme, widgets::new_intent_queue(), nullptr), theme, 1280);
    // An empty library still gives an empty grid here, not an empty-state message.
    EXPECT_TRUE(empty.get("video_grid").children().empty());
}

TEST(Subscriptions, OneTilePerChannelAndTheCountIsTheTiles)
{
    model::Library library = empty_library();
    library.channels = {channel("c1", "Known One"), channel("c2", "Not Subscribed")};
    library.channels.update_at(0, [&](auto& r) { r.handle = "@knownone"; });
    // Two spellings of c1, and a channel known only by its address.
    library.subscriptions = {"c1", "https://www.youtube.com/@KnownOne", "https://youtube.com/@gone"};
    library.videos = {video("v1", "By c1", "c1"), video("v2", "By c2", "c2")};
    const auto theme = theme_at(1.0);
    auto queue = widgets::new_intent_queue();
    Screen screen(screens::subscriptions(library, theme, queue, nullptr), theme, 1280);
    EXPECT_TRUE(has_text(screen.root(), "2 channels"));
    // The feed holds only videos from subscribed channels, so v2 by the unsubscribed c2 is left
    // out.
    EXPECT_EQ(card_ids(screen.root()), (std::vector<std::string> {"video_card_v1"}));
    EXPECT_TRUE(has_text(screen.root(), "Latest from your subscriptions"));

    // One tile per channel, named and opening its creator.
    Widget* tile = nullptr;
    int tiles = 0;
    // Tiles are found by the "Open creator: " prefix of their accessible name.
    for (Widget* flex : of_kind(screen.root(), "Flex")) {
        if (const auto node = flex->accessibility();
            node && node->name && node->name->starts_with("Open creator: ")) {
            ++tiles;
        }
        if (const auto node = flex->accessibility(); node && node->name == "Open creator: Known One") {
            tile = flex;
        }
        if (const auto node = flex->accessibility(); node && node->name == "Open creator: @gone") {
            // A tile known only by its address is named by its handle but opens the full
            // subscription entry.
            screen.click(*flex);
            EXPECT_EQ(widgets::take_intents(queue),
                (std::vector {UiIntent {UiIntent::OpenCreator {"https://youtube.com/@gone"}}}));
        }
        if (const auto node = flex->accessibility()) {
            EXPECT_NE(node->name, "Open creator: Not Subscribed");
        }
    }
    EXPECT_EQ(tiles, 2);
    ASSERT_NE(tile, nullptr);
    screen.click(*tile);
    // The merged tile opens the channel id, not the address form.
    EXPECT_EQ(widgets::take_intents(queue), (std::vector {UiIntent {UiIntent::OpenCreator {"c1"}}}));

    // Entries whose channels have no videos: the strip stays, the feed says none are loaded.
    library.videos.clear();
    library.subscriptions = {"c1"};
    Screen empty_feed(screens::subscriptions(library, theme, queue, nullptr), theme, 1280);
    // One entry gives the singular "1 channel"; with no videos, the strip stays and only the feed
    // shows an empty message.
    EXPECT_TRUE(has_text(empty_feed.root(), "1 channel"));
    EXPECT_FALSE(has_text(empty_feed.root(), "No subscriptions yet"));
    EXPECT_TRUE(has_text(empty_feed.root(), "No uploads loaded yet"));
    EXPECT_TRUE(has_text(empty_feed.root(), "Known One"));
    EXPECT_FALSE(empty_feed.has("video_grid"));
}

} // namespace
