/*
 * Tests the search page that `screens::search` builds from the library's stored results and the
 * current query. `results_library` holds results for "cats": one creator, one playlist and two of
 * its three videos. The tests then check the states shown before any results, the order of the
 * sections, the type chips, and the narrow layout of a lone video. `search_screen` wraps the page
 * in a `Screen` of the given width. Each click only posts a `UiIntent` to the queue, which a test
 * reads back with `take_intents`.
 */
#include "screens/search.hpp"
#include "screens_test_support.hpp"

#include <gtest/gtest.h>

namespace {

using namespace screens_test;
using widgets::UiIntent;
using Kind = model::ResultTypeFilter::Kind;

// Results for "cats": two videos, one playlist and one creator.
model::Library results_library()
{
    model::Library library = empty_library();
    // 12,300 subscribers is expected to show as "12K" on the card.
    library.channels = {channel("UC1", "Cat Channel", true)};
    library.channels.update_at(0, [&](auto& r) { r.handle = "@cats"; });
    library.channels.update_at(0, [&](auto& r) { r.subscribers = 12'300; });
    // v3 is in the library but not in the results, so it never shows.
    library.videos
        = {video("v1", "Cats one", "UC1"), video("v2", "Cats two", "UC1"), video("v3", "Dogs", "UC2")};
    model::Playlist playlist;
    playlist.id = "PL1";
    playlist.title = "All the cats";
    playlist.channel_name = "Cat Channel";
    // 1500 is expected to show as "1.5K videos".
    playlist.video_count = 1500;
    library.playlists = {playlist};
    library.results_query = "cats";
    // These three lists make the results: 2 + 1 + 1 gives "4 results shown".
    library.result_videos = {"v1", "v2"};
    library.result_playlists = {"PL1"};
    library.result_channels = {"UC1"};
    return library;
}

Screen search_screen(const model::Library& library, std::string_view query, const widgets::IntentQueue& queue,
    double width = 1280, const orvo_ui::theme::Theme& theme = theme_at(1.0))
{
    // The query is passed on its own, apart from `results_query`; the "zebras" case depends on the
    // two differing.
    return Screen(screens::search(library, theme, queue, nullptr, query), theme, width);
}

TEST(Search, StatesBeforeResults)
{
    struct Case {
        const char* name;
        bool searching;
        std::optional<std::string> error;
        std::string query;
        model::ResultTypeFilter filter;
        std::string_view shows;
    };
    model::ResultTypeFilter none;
    // All four flags off, including `all`, so no kind is chosen.
    none.videos = none.playlists = none.channels = none.all = false;
    const Case cases[] = {
        {"searching hides old results", true, "late", "cats", {}, ""},
        {"error", false, "Too many requests are pending. Please try again.", "cats", {}, "Search delayed"},
        {"blank query", false, std::nullopt, "   ", {}, "Search Lume"},
        {"all chips off", false, std::nullopt, "cats", none, "No results"},
        {"nothing matched", false, std::nullopt, "zebras", {}, "No results"},
    };
    for (const Case& c : cases) {
        model::Library library = results_library();
        library.searching = c.searching;
        library.search_error = c.error;
        library.result_types = c.filter;
        Screen screen = search_screen(library, c.query, widgets::new_intent_queue());
        // In every state before results, the chips stay while the summary, cards and creators are
        // left out.
        EXPECT_TRUE(screen.has("search_type_chips")) << c.name;
        EXPECT_FALSE(screen.has("search_results_summary")) << c.name;
        EXPECT_TRUE(find_prefixed(screen.root(), "video_card_").empty()) << c.name;
        EXPECT_FALSE(screen.has("creator_results")) << c.name;
        if (c.shows.empty()) {
            EXPECT_EQ(screen.get("video_grid").children().size(), 8u) << c.name; // skeleton cards
        } else {
            EXPECT_TRUE(has_text(screen.root(), c.shows)) << c.name;
        }
        if (c.error && !c.searching) {
            EXPECT_TRUE(has_text(screen.root(), *c.error));
        }
    }
}

TEST(Search, ResultsInKindOrderWithSummaryAndCards)
{
    const model::Library library = results_library();
    auto queue = widgets::new_intent_queue();
    Screen screen = search_screen(library, "cats", queue);
    EXPECT_TRUE(has_text(screen.get("search_results_summary"), "4 results shown"));
    // Creators, then playlists, then videos.
    const auto order = find_prefixed(screen.root(), "");
    std::vector<std::string> ids;
    for (Widget* w : order) {
        const std::string id(*w->id());
        if (id == "creator_results" || id == "playlist_grid" || id == "video_grid") {
            ids.push_back(id);
        }
    }
    EXPECT_EQ(ids, (std::vector<std::string> {"creator_results", "playlist_grid", "video_grid"}));
    EXPECT_TRUE(has_text(screen.get("creator_card_UC1"), "@cats • 12K subscribers"));
    EXPECT_TRUE(has_text(screen.get("playlist_card_PL1"), "Cat Channel • Playlist"));
    EXPECT_TRUE(has_text(screen.get("playlist_card_PL1"), "1.5K videos"));
    // The playlist picture has no duration badge; its count badge is a text of the card.
    EXPECT_EQ(screen.get("playlist_card_PL1").accessibility()->name, "Open playlist: All the cats");
    // A count the service gave in a form that could not be read shows as none, not "0 videos".
    model::Library unknown = library;
    // When the count is unknown, the card keeps only its title and channel line, with no count
    // text.
    unknown.playlists.update_at(0, [&](auto& r) { r.video_count = std::nullopt; });
    Screen without_count = search_screen(unknown, "cats", widgets::new_intent_queue());
    EXPECT_EQ(texts(without_count.get("playlist_card_PL1")),
        (std::vector<std::string> {"All the cats", "Cat Channel • Playlist"}));

    // The three clicks post their intents in click order, one of each kind.
    screen.click("creator_card_UC1");
    screen.click("playlist_card_PL1");
    screen.click("video_card_v2");
    EXPECT_EQ(widgets::take_intents(queue),
        (std::vector {UiIntent {UiIntent::OpenCreator {"UC1"}}, UiIntent {UiIntent::OpenPlaylist {"PL1"}},
            UiIntent {UiIntent::OpenVideo {"v2"}}}));
}

TEST(Search, ChipsShowTheirStateAndToggle)
{
    model::Library library = results_library();
    library.result_types = {};
    // With only playlists chosen, the summary counts only the one playlist.
    library.result_types.toggle(Kind::Playlists); // narrows to playlists
    const auto theme = theme_at(1.0);
    auto queue = widgets::new_intent_queue();
    Screen screen = search_screen(library, "cats", queue, 1280, theme);
    EXPECT_TRUE(has_text(screen.get("search_results_summary"), "1 result shown"));
    EXPECT_FALSE(screen.has("creator_results"));
    EXPECT_FALSE(screen.has("video_grid"));
    for (const char* id : {"type_chip_video", "type_chip_playlist", "type_chip_creator"}) {
        // A chip posts a toggle for its own kind, whether that kind is on or off.
        screen.click(id);
    }
    EXPECT_EQ(widgets::take_intents(queue),
        (std::vector {UiIntent {UiIntent::ToggleResultType {Kind::Videos}},
            UiIntent {UiIntent::ToggleResultType {Kind::Playlists}},
            UiIntent {UiIntent::ToggleResultType {Kind::Channels}}}));
    // The channels chip is named "Creator".
    EXPECT_EQ(screen.get("type_chip_creator").accessibility()->name, "Creator");
}

TEST(Search, ALoneVideoIsNotStretchedAcrossThePage)
{
    model::Library library = results_library();
    library.result_playlists.clear();
    library.result_channels.clear();
    library.result_videos = {"v1"};
    // A single video result with nothing else sits in a narrow wrapper, at most 440 wide, not in
    // the full grid.
    Screen alone = search_screen(library, "cats", widgets::new_intent_queue(), 1280);
    EXPECT_TRUE(has_text(alone.root(), "1 result shown"));
    ASSERT_TRUE(alone.has("sparse_video_result"));
    EXPECT_LE(alone.get("sparse_video_result").bounds().width(), 440.0);
    EXPECT_LE(alone.get("video_card_v1").bounds().width(), 440.0);

    library.result_channels = {"UC1"};
    // One creator beside the video brings back the normal grid.
    Screen with_creator = search_screen(library, "cats", widgets::new_intent_queue(), 1280);
    EXPECT_FALSE(with_creator.has("sparse_video_result"));
    EXPECT_TRUE(with_creator.has("video_grid"));
    EXPECT_TRUE(has_text(with_creator.root(), "2 results shown"));
}

TEST(CreatorSubtitle, HandleAndSubscribersWhenPresent)
{
    struct Case {
        std::string handle;
        std::uint64_t subscribers;
        std::string_view subtitle;
    };
    const Case cases[] = {
        {"@cats", 12'300, "@cats • 12K subscribers"},
        {"@cats", 0, "@cats"},
        {"", 999, "999 subscribers"},
        {"UC1", 0, ""}, // a handle equal to the id is not shown
        {"", 0, ""},
    };
    for (const Case& c : cases) {
        model::Channel creator = channel("UC1", "Cats");
        creator.handle = c.handle;
        creator.subscribers = c.subscribers;
        EXPECT_EQ(screens::creator_subtitle(creator), c.subtitle) << c.handle << " " << c.subscribers;
    }
    // No subtitle line at all when it is empty.
    model::Library library = results_library();
    library.channels.update_at(0, [&](auto& r) { r.handle = "UC1"; });
    library.channels.update_at(0, [&](auto& r) { r.subscribers = 0; });
    Screen screen = search_screen(library, "cats", widgets::new_intent_queue());
    // With an empty subtitle, the card holds only its name and "View".
    EXPECT_EQ(texts(screen.get("creator_card_UC1")), (std::vector<std::string> {"Cat Channel", "View"}));
}

} // namespace
