/*
 * Tests the command palette: its search index and the panel built from it. `searchable_library`
 * supplies eight videos and two creators whose text overlaps. The `PaletteIndex` tests compare
 * `find` against the library's own `search_videos`, and check ordering, the 50-entry cap and when
 * the index rebuilds. The `Palette` fixture opens the palette, publishes the query to the text
 * cell and refreshes the index before `command_palette` builds the panel into a 1280 x 900
 * `Screen`. The index tests call `refresh` before every `find`, and always after changing the
 * library.
 */
#include "screens/palette.hpp"
#include "screens_test_support.hpp"

#include <gtest/gtest.h>

namespace {

using namespace screens_test;
using widgets::UiIntent;

// Videos whose titles, channels and categories overlap in the ways a search must tell apart.
model::Library searchable_library()
{
    model::Library library = empty_library();
    // The titles differ in case and in where "cat" falls: at the start, inside a longer word, or
    // as the whole title. One title holds non-ASCII letters, so the case-folding of the search can
    // be compared too.
    const char* titles[] = {"Cats at play", "Dog training", "CATALOG of birds", "Ünïcode Straße",
        "Scat singing", "Morning news", "Cooking pasta", "cat"};
    int i = 0;
    for (const char* title : titles) {
        // Index i picks the fields: even i gives UCa, i divisible by 3 gives the name Catherine,
        // and i divisible by 4 gives Education. For example v4, "Scat singing", is UCa, Bob and
        // Education.
        model::Video v = video("v" + std::to_string(i), title, i % 2 == 0 ? "UCa" : "UCb");
        v.channel_name = i % 3 == 0 ? "Catherine" : "Bob";
        v.category = i % 4 == 0 ? "Education" : "Comedy";
        library.videos.push_back(v);
        ++i;
    }
    // Only the handle of the second creator contains "scat", so a "scat" query can match a creator
    // by handle alone.
    model::Channel cat = channel("UCcat", "Cat Channel");
    cat.handle = "@catchannel";
    model::Channel other = channel("UCo", "Other");
    other.handle = "@scatman";
    library.channels = {cat, other};
    return library;
}

// Keeps each entry's link in order, so that whole result lists compare with one equality.
std::vector<std::string> links(const std::vector<screens::PaletteEntry>& entries)
{
    std::vector<std::string> out;
    for (const auto& e : entries) {
        out.push_back(e.link);
    }
    return out;
}

// The expected list is `search_videos` cut to `kPaletteEntries`. Only entries of kind "lume.video"
// are kept, so creator matches never shift the comparison. The queries cover padding, upper case,
// non-ASCII upper case, two words and no match.
TEST(PaletteIndex, FindsWhatTheLibrarysOwnSearchFinds)
{
    const model::Library library = searchable_library();
    screens::PaletteIndex index;
    index.refresh(library);
    for (const char* query : {"cat", "CAT", "  cat ", "ca", "c", "at", "ing", "straße", "ÜNÏ", "educ",
             "comedy", "bob", "zz", "zzz", "cat play", "e"}) {
        std::vector<std::string> expected;
        for (const model::Video* video : library.search_videos(query)) {
            if (expected.size() < screens::kPaletteEntries) {
                expected.push_back("lume://watch/" + video->id);
            }
        }
        std::vector<std::string> found;
        for (const auto& entry : index.find(library, query, false)) {
            if (entry.kind == "lume.video") {
                found.push_back(entry.link);
            }
        }
        EXPECT_EQ(found, expected) << query;
    }
}

TEST(PaletteIndex, CreatorsFollowVideosAndTheListStopsAtFifty)
{
    model::Library library = searchable_library();
    screens::PaletteIndex index;
    index.refresh(library);
    const auto entries = index.find(library, "scat", false);
    // The video v4 comes before the creator UCo: videos are listed first.
    EXPECT_EQ(links(entries), (std::vector<std::string> {"lume://watch/v4", "lume://channel/UCo"}));
    EXPECT_EQ(entries[1].subtitle, "@scatman");
    // A creator entry carries no duration.
    EXPECT_FALSE(entries[1].duration);
    EXPECT_TRUE(index.find(library, "   ", false).empty());

    // 60 matching videos: 50 entries and no creator examined.
    for (int i = 0; i < 60; ++i) {
        library.videos.push_back(video("m" + std::to_string(i), "Match me " + std::to_string(i), "UCm"));
    }
    library.channels.push_back(channel("UCmatch", "Match channel"));
    // No `mark_stale` here: the index is expected to notice the longer list itself. The 60 matches
    // exceed 50, so the list ends at m49 and holds videos only.
    index.refresh(library); // the list grew: rebuilt without being told
    const auto many = index.find(library, "match", false);
    ASSERT_EQ(many.size(), 50u);
    EXPECT_EQ(many.back().link, "lume://watch/m49");
}

TEST(PaletteIndex, RebuildsWhenMarkedStaleAfterChangesInPlace)
{
    model::Library library = searchable_library();
    screens::PaletteIndex index;
    index.refresh(library);
    // An edit in place keeps the list's size, and the refresh that follows is expected to leave
    // the old title searchable.
    library.videos.update_at(1, [&](auto& r) { r.title = "Parrot talk"; });
    index.refresh(library);
    EXPECT_TRUE(index.find(library, "parrot", false).empty()); // not told: still the old text
    index.mark_stale();
    index.refresh(library);
    EXPECT_EQ(links(index.find(library, "parrot", false)), (std::vector<std::string> {"lume://watch/v1"}));

    // With community titles on, the title a row shows is the one searched; the index follows
    // the setting by itself.
    library.videos.update_at(1, [&](auto& r) { r.dearrow_title = "A bird speaks"; });
    index.mark_stale();
    library.settings.dearrow = true;
    library.settings.dearrow_titles = true;
    index.refresh(library);
    const auto entries = index.find(library, "bird speaks", true);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].title, "A bird speaks");
    EXPECT_TRUE(index.find(library, "parrot", true).empty()) << "a title not shown";
    library.settings.dearrow_titles = false;
    index.refresh(library);
    EXPECT_EQ(links(index.find(library, "parrot", false)), (std::vector<std::string> {"lume://watch/v1"}));
    EXPECT_TRUE(index.find(library, "bird speaks", false).empty());
}

struct Palette {
    // The panel posts its intents to this queue; tests read them back with `take_intents`.
    widgets::IntentQueue intents = widgets::new_intent_queue();
    orvo_ui::local_state::SharedTextState cell = orvo_ui::local_state::new_text_state("");
    screens::PaletteIndex index;
    std::unique_ptr<Screen> screen;

    Palette(model::Library library, std::string query, std::size_t selection = 0)
    {
        // The library must say the palette is open and hold the query, and the text cell must hold
        // the same query, before the panel is built.
        library.palette_open = true;
        library.palette_query = query;
        static_cast<void>(orvo_ui::local_state::publish_text(cell, query));
        // The refresh comes before `command_palette`, because the panel takes its rows from this
        // index.
        index.refresh(library);
        const auto theme = theme_at(1.0);
        auto panel = screens::command_palette(library, intents, theme, cell, index, selection);
        EXPECT_TRUE(panel.has_value());
        screen = std::make_unique<Screen>(std::move(*panel), theme, 1280, 900);
    }
    // Lets a test write `palette->get(...)` straight on the screen.
    Screen* operator->() { return screen.get(); }
};

// Without `palette_open` set, `command_palette` is expected to return no panel, even with a query
// and a ready index.
TEST(CommandPalette, ClosedBuildsNothing)
{
    model::Library library = searchable_library();
    library.palette_query = "cat";
    screens::PaletteIndex index;
    index.refresh(library);
    EXPECT_FALSE(screens::command_palette(library, widgets::new_intent_queue(), theme_at(1.0),
        orvo_ui::local_state::new_text_state("cat"), index, 0));
}

TEST(CommandPalette, NotesForEmptyAndUnmatchedQueries)
{
    // Empty and blank queries show the same prompt; a query with no match shows "No matches". No
    // rows are built in any of these cases.
    const std::pair<const char*, const char*> cases[]
        = {{"", "Type to search across Lume"}, {"   ", "Type to search across Lume"}, {"qqqq", "No matches"}};
    for (const auto& [query, note] : cases) {
        Palette palette(searchable_library(), query);
        EXPECT_EQ(texts(palette->get("palette_note")), (std::vector<std::string> {note})) << query;
        EXPECT_TRUE(find_prefixed(palette->root(), "palette_row_").empty());
    }
}

TEST(CommandPalette, RowsShowKindsAndOpenTheirResult)
{
    model::Library library = searchable_library();
    Palette palette(library, "scat");
    const auto rows = find_prefixed(palette->root(), "palette_row_");
    ASSERT_EQ(rows.size(), 2u);
    // A video row shows its title, then its channel and duration; a creator row shows its name,
    // then "Channel" and its handle.
    EXPECT_EQ(texts(*rows[0]), (std::vector<std::string> {"Scat singing", "Bob · 2:05"}));
    EXPECT_EQ(texts(*rows[1]), (std::vector<std::string> {"Other", "Channel · @scatman"}));
    EXPECT_EQ(rows[1]->accessibility()->name, "Open search result: Other");
    // Clicking a row posts `OpenSearchResult` with that entry's link.
    palette->click(*rows[1]);
    EXPECT_EQ(widgets::take_intents(palette.intents),
        (std::vector {UiIntent {UiIntent::OpenSearchResult {"lume://channel/UCo"}}}));

    // Eight rows at most.
    for (int i = 0; i < 20; ++i) {
        library.videos.push_back(video("s" + std::to_string(i), "Scat " + std::to_string(i), "UCs"));
    }
    Palette full(library, "scat");
    EXPECT_EQ(find_prefixed(full->root(), "palette_row_").size(), 8u);
}

TEST(CommandPalette, CardKeepsThePaletteAndTheScrimClosesIt)
{
    Palette palette(searchable_library(), "cat");
    const auto card = palette->get("palette_card").bounds();
    EXPECT_LE(card.width(), 560.0);
    EXPECT_NEAR(card.y0, 96.0, 0.5);
    // A move before the press, so the pointer is over the point when it presses.
    const auto click_at = [&](orvo_ui::Point p) {
        auto& driver = palette->driver();
        driver.dispatch(orvo_ui::input::PointerMove {p});
        driver.dispatch(orvo_ui::input::PointerPress {orvo_ui::input::PointerButton::Primary, p});
        driver.dispatch(orvo_ui::input::PointerRelease {orvo_ui::input::PointerButton::Primary, p});
    };
    // A click inside the card posts `OpenPalette`, which keeps the palette open. Clicks outside it
    // each post `ClosePalette`.
    click_at({card.x0 + 5, card.y0 + 5}); // the card's padding
    EXPECT_EQ(widgets::take_intents(palette.intents), (std::vector {UiIntent {UiIntent::OpenPalette {}}}));
    click_at({card.center().x, 40}); // above the card
    click_at({20, card.center().y}); // beside it
    EXPECT_EQ(widgets::take_intents(palette.intents),
        (std::vector {UiIntent {UiIntent::ClosePalette {}}, UiIntent {UiIntent::ClosePalette {}}}));
}

} // namespace
