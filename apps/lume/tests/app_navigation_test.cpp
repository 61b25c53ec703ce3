// Navigation stacks, the application's links, and the input the application itself reads:
// Ctrl+K, the back keys, the edge swipe, Escape, Space, Enter and Tab by focus, and clicks
// across a rebuild of the page.

#include "app/links.hpp"
#include "app/navigation.hpp"
#include "app_test_support.hpp"
#include "orvo/ui/widget/nav_split.hpp"
#include "screens_test_support.hpp"
#include "widgets/switch.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

using model::Screen;
using orvo_ui::input::Key;
using orvo_ui::input::NamedKey;
using widgets::UiIntent;

TEST(AppNavigation, BackAndForwardStacks)
{
    app::Navigation nav;
    nav.push(Screen::trending());
    nav.push(Screen::home());
    nav.push(Screen::home()); // the current screen again: no duplicate
    EXPECT_EQ(nav.back_stack(), (std::vector<Screen> {Screen::home(), Screen::trending()}));

    EXPECT_EQ(nav.back(), Screen::trending());
    EXPECT_EQ(nav.back(), Screen::home());
    EXPECT_EQ(nav.back(), std::nullopt);
    EXPECT_EQ(nav.current(), Screen::home());
    EXPECT_EQ(nav.forward_stack(), (std::vector<Screen> {Screen::home(), Screen::trending()}));

    nav.push(Screen::settings());
    EXPECT_TRUE(nav.forward_stack().empty());
    EXPECT_EQ(nav.back_stack(), std::vector<Screen> {Screen::home()});

    // Replacing with the top of the back stack removes that entry.
    nav.replace(Screen::home());
    EXPECT_TRUE(nav.back_stack().empty());
    EXPECT_EQ(nav.current(), Screen::home());
}

TEST(AppNavigation, SearchesReplaceEachOther)
{
    app_test::AppHarness harness;
    auto& app = harness.app();
    app.navigate(Screen::trending());
    app.navigate(Screen::search("a"));
    app.navigate(Screen::search("b"));
    EXPECT_EQ(app.navigation().back_stack(), (std::vector<Screen> {Screen::home(), Screen::trending()}));
    harness.intent(UiIntent {UiIntent::GoBack {}});
    EXPECT_EQ(app.screen(), Screen::trending());
}

TEST(AppLinks, ParsePrefixAndRest)
{
    EXPECT_EQ(app::watch_link("vid_teapot"), "lume://watch/vid_teapot");
    EXPECT_EQ(app::channel_link("ch_x"), "lume://channel/ch_x");
    const std::vector<std::tuple<std::string, std::optional<std::string>, std::optional<std::string>>> cases {
        {"lume://watch/vid_teapot", "vid_teapot", std::nullopt},
        {"lume://watch/", "", std::nullopt},
        {"lume://channel/ch_x", std::nullopt, "ch_x"},
        {"lume://channel/", std::nullopt, ""},
        {"LUME://watch/x", std::nullopt, std::nullopt},
        {"https://example.invalid/watch?v=x", std::nullopt, std::nullopt},
        {" lume://watch/x", std::nullopt, std::nullopt},
    };
    for (const auto& [link, watch, channel] : cases) {
        EXPECT_EQ(app::parse_watch_link(link), watch) << link;
        EXPECT_EQ(app::parse_channel_link(link), channel) << link;
    }
}

TEST(AppKeys, CtrlKTogglesThePaletteUnlessHeld)
{
    app_test::AppHarness harness;
    harness.frame();
    const auto& lib = harness.app().library();
    const orvo_ui::input::Modifiers ctrl {.ctrl = true};
    const orvo_ui::input::Modifiers ctrl_shift {.ctrl = true, .shift = true};

    harness.key(Key::character("k"), ctrl);
    EXPECT_TRUE(lib.palette_open);
    harness.key(Key::character("k"), ctrl, true); // a held key repeats: nothing
    EXPECT_TRUE(lib.palette_open);
    harness.key(Key::character("K"), ctrl_shift);
    EXPECT_FALSE(lib.palette_open);
    harness.key(Key::character("k")); // without Ctrl it is text
    EXPECT_FALSE(lib.palette_open);

    // Escape closes an open palette before anything else.
    harness.key(Key::character("k"), ctrl);
    harness.app().navigate(Screen::trending());
    harness.key(Key::named(NamedKey::Escape));
    EXPECT_FALSE(lib.palette_open);
    EXPECT_EQ(harness.app().screen(), Screen::trending());
}

TEST(AppKeys, BackKeysGoBackWhenThereIsSomewhereToGo)
{
    struct Case {
        const char* name;
        Key key;
        orvo_ui::input::Modifiers modifiers;
        bool back;
    };
    const std::vector<Case> cases {
        {"browser back", Key::named(NamedKey::BrowserBack), {}, true},
        {"alt+left", Key::named(NamedKey::ArrowLeft), {.alt = true}, true},
        {"left alone", Key::named(NamedKey::ArrowLeft), {}, false},
        {"escape", Key::named(NamedKey::Escape), {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        app_test::AppHarness harness;
        harness.frame();
        harness.app().navigate(Screen::trending());
        harness.key(c.key, c.modifiers);
        EXPECT_EQ(harness.app().screen(), c.back ? Screen::home() : Screen::trending());
        // Nothing left to go back to: the key changes nothing.
        harness.key(c.key, c.modifiers);
        EXPECT_EQ(harness.app().screen(), c.back ? Screen::home() : Screen::trending());
    }
}

// Back and forward walk the two stacks by keys and by the pointer's side buttons, and do
// nothing at either end.
TEST(AppKeys, BackAndForwardWalkBothStacks)
{
    using orvo_ui::input::Event;
    using orvo_ui::input::KeyPress;
    using orvo_ui::input::PointerButton;
    using orvo_ui::input::PointerPress;
    const orvo_ui::Point over_page {700.0, 400.0};
    struct Case {
        const char* name;
        Event back;
        Event forward;
    };
    const std::vector<Case> cases {
        {"browser keys", KeyPress {Key::named(NamedKey::BrowserBack), {}, false},
            KeyPress {Key::named(NamedKey::BrowserForward), {}, false}},
        {"alt with the arrows", KeyPress {Key::named(NamedKey::ArrowLeft), {.alt = true}, false},
            KeyPress {Key::named(NamedKey::ArrowRight), {.alt = true}, false}},
        {"pointer X1 and X2", PointerPress {PointerButton::Back, over_page},
            PointerPress {PointerButton::Forward, over_page}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        app_test::AppHarness harness;
        harness.frame();
        harness.app().navigate(Screen::trending());
        harness.app().navigate(Screen::settings());
        const auto step = [&](const Event& event) {
            harness.dispatch(event);
            harness.frame();
            return harness.app().screen();
        };
        EXPECT_EQ(step(c.back), Screen::trending());
        EXPECT_EQ(step(c.back), Screen::home());
        EXPECT_EQ(step(c.back), Screen::home());
        EXPECT_EQ(step(c.forward), Screen::trending());
        EXPECT_EQ(step(c.forward), Screen::settings());
        EXPECT_EQ(step(c.forward), Screen::settings());
        EXPECT_EQ(step(c.back), Screen::trending());
        // A new page ends the way forward.
        harness.app().navigate(Screen::queue());
        EXPECT_EQ(step(c.forward), Screen::queue());
    }
}

TEST(AppKeys, EscapeInACompactWindowClosesTheOpenRailFirst)
{
    app_test::AppHarness harness(560, 800);
    harness.frame();
    auto& app = harness.app();
    app.navigate(Screen::trending());
    harness.intent(UiIntent {UiIntent::ToggleSidebar {}});
    ASSERT_TRUE(app.sidebar_visible());
    harness.key(Key::named(NamedKey::Escape));
    EXPECT_FALSE(app.sidebar_visible());
    EXPECT_EQ(app.screen(), Screen::trending());
    harness.key(Key::named(NamedKey::Escape));
    EXPECT_EQ(app.screen(), Screen::home());
}

TEST(AppGestures, SwipeFromTheLeftEdgeGoesBack)
{
    struct Case {
        double start_x;
        double dx;
        double dy;
        bool back;
    };
    const std::vector<Case> cases {
        {24.0, 80.0, 79.0, true},
        {0.0, 200.0, 10.0, true},
        {24.5, 80.0, 0.0, false}, // starts outside the edge
        {10.0, 79.0, 0.0, false}, // too short
        {10.0, 80.0, 80.0, false}, // as much down as across
        {10.0, -80.0, 0.0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start_x << " +" << c.dx << " +" << c.dy);
        app_test::AppHarness harness;
        harness.frame();
        harness.app().navigate(Screen::trending());
        using namespace orvo_ui::input;
        harness.dispatch(PointerMove {{c.start_x, 600.0}});
        harness.dispatch(PointerPress {PointerButton::Primary, {c.start_x, 600.0}});
        harness.dispatch(PointerMove {{c.start_x + c.dx, 600.0 + c.dy}});
        if (c.back) {
            // One gesture goes back at most once.
            harness.dispatch(PointerMove {{c.start_x + c.dx + 100.0, 600.0 + c.dy}});
        }
        harness.dispatch(PointerRelease {PointerButton::Primary, {c.start_x + c.dx, 600.0 + c.dy}});
        EXPECT_EQ(harness.app().screen(), c.back ? Screen::home() : Screen::trending());
        EXPECT_EQ(harness.app().navigation().forward_stack().size(), c.back ? 1U : 0U);
    }
}

TEST(AppIntents, SearchAndQualityIntentsChangeOnlyWhatTheyMay)
{
    app_test::AppHarness harness;
    auto& app = harness.app();

    // A blank field is no search: the page stays and nothing is asked.
    for (const char* blank : {"", "   "}) {
        static_cast<void>(orvo_ui::local_state::publish_text(app.search_cell(), blank));
        harness.intent(UiIntent {UiIntent::Search {}});
        EXPECT_EQ(app.screen(), Screen::home());
        EXPECT_FALSE(app.has_fetch_worker());
    }

    // The sample catalogue answers its own searches: no worker, no network, no yt-dlp.
    static_cast<void>(orvo_ui::local_state::publish_text(app.search_cell(), "teapot"));
    harness.intent(UiIntent {UiIntent::Search {}});
    EXPECT_EQ(app.screen(), Screen::search("teapot"));
    EXPECT_FALSE(app.has_fetch_worker());
    EXPECT_EQ(harness.worker().started, 0);
    EXPECT_FALSE(app.library().searching);
    harness.frame();
    EXPECT_NE(harness.find("video_card_vid_teapot"), nullptr);
    EXPECT_EQ(app.navigation().back_stack(), std::vector<Screen> {Screen::home()});

    const auto before = app.action_host().document().save();
    harness.intent(UiIntent {UiIntent::ChangeQuality {"4k"}});
    EXPECT_EQ(app.library().settings.preferred_quality, "1080p");
    EXPECT_EQ(app.action_host().document().save(), before);
    harness.intent(UiIntent {UiIntent::ChangeQuality {"720p"}});
    EXPECT_EQ(app.library().settings.preferred_quality, "720p");
    EXPECT_NE(app.action_host().document().save(), before);
}

// While segment skipping is off every category is in effect disabled; the cycle starts
// from the stored mode, so the document and the screen agree.
TEST(AppIntents, SegmentHandlingCyclesFromTheStoredMode)
{
    app_test::AppHarness harness;
    auto& app = harness.app();
    harness.intent(UiIntent {UiIntent::ChangeSetting {model::SettingFlag::SponsorBlock}});
    ASSERT_FALSE(app.library().settings.sponsorblock);
    harness.intent(UiIntent {UiIntent::ChangeSegmentHandling {model::SponsorCategory::Sponsor}});
    harness.frame(); // the next mirror of the document
    EXPECT_EQ(app.library().settings.sponsor_categories.at("sponsor"), model::SegmentMode::Show);
    harness.intent(UiIntent {UiIntent::ChangeSegmentHandling {model::SponsorCategory::Sponsor}});
    harness.frame();
    EXPECT_EQ(app.library().settings.sponsor_categories.at("sponsor"), model::SegmentMode::Disabled);
    harness.intent(UiIntent {UiIntent::ChangeSetting {model::SettingFlag::SponsorBlock}});
    harness.frame();
    EXPECT_TRUE(app.library().settings.sponsorblock);
    EXPECT_EQ(
        app.library().settings.segment_mode(model::SponsorCategory::Sponsor), model::SegmentMode::Disabled);
}

// One keyboard model, key by key through the frame driver and the real view tree: what
// Space, Enter, Escape and Tab do depends on what has the focus.

Key keyboard_key(NamedKey key)
{
    return Key::named(key);
}

model::Library keyboard_cat_library()
{
    model::Library library = app_test::empty_library();
    for (int i = 0; i < 5; ++i) {
        auto video = app_test::video("v" + std::to_string(i), "UCc");
        video.title = "Cat video " + std::to_string(i);
        library.videos.push_back(std::move(video));
    }
    return library;
}

bool keyboard_switch_on(app_test::AppHarness& harness, std::string_view id)
{
    return static_cast<widgets::Switch*>(harness.find(id))->on();
}

TEST(AppKeyboard, SpaceAndEnterFlipAFocusedSwitchAndNothingElse)
{
    app_test::AppHarness harness(1280, 900, [](app::LumeApp& app) { app.with_screen(Screen::settings()); });
    harness.frame();
    auto& app = harness.app();
    ASSERT_TRUE(harness.tab_to("switch_comments"));
    const bool before = app.library().settings.show_comments;

    harness.press(keyboard_key(NamedKey::Space));
    EXPECT_EQ(app.library().settings.show_comments, !before);
    EXPECT_EQ(keyboard_switch_on(harness, "switch_comments"), !before);
    EXPECT_EQ(harness.focused(), "switch_comments"); // the rebuild kept the focus

    harness.press(keyboard_key(NamedKey::Enter));
    EXPECT_EQ(app.library().settings.show_comments, before);
    // Enter on a switch is the switch's: no search page, no request.
    EXPECT_EQ(app.screen(), Screen::settings());
    EXPECT_FALSE(app.has_fetch_worker());

    // A held key does not flip it again and again.
    harness.key(keyboard_key(NamedKey::Space), {}, true);
    harness.frame();
    EXPECT_EQ(app.library().settings.show_comments, before);
}

TEST(AppKeyboard, EnterActsOnTheFocusedFieldOnly)
{
    // The search field searches its text; the sample catalogue finds it without a worker.
    {
        app_test::AppHarness harness;
        harness.frame();
        harness.click("search_input");
        harness.type("teapot");
        harness.press(keyboard_key(NamedKey::Enter));
        EXPECT_EQ(harness.app().screen(), Screen::search("teapot"));
        EXPECT_FALSE(harness.app().has_fetch_worker());
        harness.frame();
        EXPECT_NE(harness.find("video_card_vid_teapot"), nullptr);
    }
    // A blank query does nothing.
    {
        app_test::AppHarness harness;
        harness.frame();
        harness.click("search_input");
        harness.type("   ");
        harness.press(keyboard_key(NamedKey::Enter));
        EXPECT_EQ(harness.app().screen(), Screen::home());
        EXPECT_FALSE(harness.app().has_fetch_worker());
    }
    // On a page with nothing focused Enter does nothing, even with text in the search field.
    {
        app_test::AppHarness harness(1280, 800, [](app::LumeApp& app) {
            app.with_screen(Screen::watch("vid_teapot"));
            static_cast<void>(orvo_ui::local_state::publish_text(app.search_cell(), "teapot"));
        });
        harness.frame();
        harness.press(keyboard_key(NamedKey::Enter));
        EXPECT_EQ(harness.app().screen(), Screen::watch("vid_teapot"));
        EXPECT_FALSE(harness.app().has_fetch_worker());
    }
    // The pairing field pairs: the invite is taken for the pair operation.
    {
        app_test::AppHarness harness(1280, 900, [](app::LumeApp& app) {
            app.with_device_sync(device_sync::DeviceSyncHandle::sample());
            app.with_screen(Screen::settings());
        });
        harness.refusals_expected = true;
        harness.frame();
        auto& app = harness.app();
        ASSERT_TRUE(harness.tab_to("grayjay_pairing_invite"));
        harness.type("grayjay://invite");
        EXPECT_EQ(app.device_sync().invite()->get(), "grayjay://invite");
        harness.press(keyboard_key(NamedKey::Enter));
        EXPECT_EQ(app.screen(), Screen::settings());
        EXPECT_TRUE(app.device_sync().invite()->get().empty());
        // The pairing reaches the handle, which (a sample with no worker) refuses every send,
        // and the pair operation answers so.
        ASSERT_FALSE(app.library().notices.empty());
        EXPECT_EQ(app.library().notices.front(), "Device pairing is busy or unavailable");
        EXPECT_EQ(harness.refusals, std::vector<std::string> {"Device pairing is busy or unavailable"});
        // An empty field asks for an invite instead.
        EXPECT_EQ(harness.focused(), "grayjay_pairing_invite");
        harness.press(keyboard_key(NamedKey::Enter));
        ASSERT_FALSE(app.library().notices.empty());
        EXPECT_EQ(app.library().notices.front(),
            "Paste a pairing invite first, or unlock the desktop secret broker");
    }
}

TEST(AppKeyboard, EscapeLeavesATextFieldBeforeGoingBack)
{
    app_test::AppHarness harness;
    harness.frame();
    auto& app = harness.app();
    app.navigate(Screen::trending());
    harness.frame();
    harness.click("search_input");
    harness.type("tea");

    harness.press(keyboard_key(NamedKey::Escape));
    EXPECT_EQ(app.screen(), Screen::trending());
    EXPECT_EQ(harness.focused(), std::nullopt);
    EXPECT_FALSE(harness.driver().ime_cursor_rect()); // no caret, no text input
    harness.type("x"); // typing no longer reaches the field
    EXPECT_EQ(orvo_ui::local_state::local_state_text(app.search_cell()), "tea");

    harness.press(keyboard_key(NamedKey::Escape));
    EXPECT_EQ(app.screen(), Screen::home());
}

TEST(AppKeyboard, TabAndArrowsShareThePaletteSelection)
{
    app_test::AppHarness harness(
        1280, 900, [](app::LumeApp& app) { app.with_library(keyboard_cat_library()); });
    harness.frame();
    auto& app = harness.app();
    harness.press(Key::character("k"), {.ctrl = true});
    harness.type("cat");
    ASSERT_EQ(harness.focused(), "palette_input");

    // Tab puts the focus ring on the first row, then the second: Enter opens that one.
    harness.press(keyboard_key(NamedKey::Tab));
    EXPECT_EQ(harness.focused(), "palette_row_0");
    harness.press(keyboard_key(NamedKey::Tab));
    EXPECT_EQ(harness.focused(), "palette_row_1");
    EXPECT_EQ(app.palette_selection(), 1u);
    // The arrows go on from there, and the focus ring moves with them.
    harness.press(keyboard_key(NamedKey::ArrowDown));
    EXPECT_EQ(app.palette_selection(), 2u);
    EXPECT_EQ(harness.focused(), "palette_row_2");
    harness.press(keyboard_key(NamedKey::Enter));
    EXPECT_FALSE(app.library().palette_open);
    EXPECT_EQ(app.screen(), Screen::watch("v2"));
    EXPECT_TRUE(app.navigation().can_go_back()); // opened once: one step back

    // Escape in the palette's input closes the palette in one press.
    harness.press(Key::character("k"), {.ctrl = true});
    ASSERT_TRUE(app.library().palette_open);
    harness.press(keyboard_key(NamedKey::Escape));
    EXPECT_FALSE(app.library().palette_open);
    EXPECT_EQ(app.screen(), Screen::watch("v2"));
}

// In the palette Tab and Shift+Tab walk only the input and the rows, in a ring that starts
// from the row the arrows selected; the ring shows on each stop.
TEST(AppKeyboard, PaletteTabWalksTheInputAndRowsFromTheSelection)
{
    app_test::AppHarness harness(
        1280, 900, [](app::LumeApp& app) { app.with_library(keyboard_cat_library()); });
    harness.frame();
    auto& app = harness.app();
    harness.press(Key::character("k"), {.ctrl = true});
    harness.type("cat");
    ASSERT_EQ(harness.focused(), "palette_input");
    harness.press(keyboard_key(NamedKey::ArrowDown));
    harness.press(keyboard_key(NamedKey::ArrowDown));
    ASSERT_EQ(app.palette_selection(), 2u);

    const orvo_ui::input::Modifiers shift {.shift = true};
    const std::pair<orvo_ui::input::Modifiers, const char*> steps[] = {
        {{}, "palette_row_2"}, // from the input to the selected row, not row 0
        {{}, "palette_row_3"},
        {{}, "palette_row_4"},
        {{}, "palette_input"}, // round to the input: never the backdrop or the card
        {shift, "palette_row_4"},
        {shift, "palette_row_3"},
    };
    for (const auto& [modifiers, id] : steps) {
        harness.press(keyboard_key(NamedKey::Tab), modifiers);
        EXPECT_EQ(harness.focused(), id);
        EXPECT_TRUE(harness.driver().focus_visible()) << id;
    }
    EXPECT_EQ(app.palette_selection(), 3u);
    // The arrows go on from the row Tab reached, and Enter opens what both agree on.
    harness.press(keyboard_key(NamedKey::ArrowUp));
    EXPECT_EQ(harness.focused(), "palette_row_2");
    harness.press(keyboard_key(NamedKey::Enter));
    EXPECT_EQ(app.screen(), Screen::watch("v2"));
}

// The navigation split of the tree the driver shows.
const orvo_ui::widget::NavSplit* layout_nav_split(const orvo_ui::widget::Widget& widget)
{
    if (const auto* split = dynamic_cast<const orvo_ui::widget::NavSplit*>(&widget)) {
        return split;
    }
    for (const auto& child : widget.children()) {
        if (const auto* found = layout_nav_split(*child)) {
            return found;
        }
    }
    return nullptr;
}

TEST(AppLayout, CrossingTheBreakpointShowsTheRightRailWithinOneFrame)
{
    // Compact, the rail opened and closed again by its toggle: the user's choice is hidden.
    app_test::AppHarness harness(700, 800);
    harness.frame();
    auto& app = harness.app();
    harness.intent(UiIntent {UiIntent::ToggleSidebar {}});
    harness.intent(UiIntent {UiIntent::ToggleSidebar {}});
    harness.frame();
    ASSERT_FALSE(layout_nav_split(harness.driver().root())->rail_shown());

    // Widening forgets the choice; the one frame after the resize shows the rail, and the
    // loop has nothing pending that would need more input.
    harness.driver().set_viewport(1280, 800);
    harness.frame();
    EXPECT_TRUE(app.sidebar_visible());
    EXPECT_TRUE(layout_nav_split(harness.driver().root())->rail_shown());
    EXPECT_FALSE(harness.driver().wants_animation_frame());

    // Compact again, after the rail was opened by hand while wide: it goes within the frame.
    harness.intent(UiIntent {UiIntent::ToggleSidebar {}});
    harness.intent(UiIntent {UiIntent::ToggleSidebar {}});
    harness.frame();
    ASSERT_TRUE(layout_nav_split(harness.driver().root())->rail_shown());
    harness.driver().set_viewport(700, 800);
    harness.frame();
    EXPECT_FALSE(layout_nav_split(harness.driver().root())->rail_shown());
}

} // namespace

namespace {

TEST(AppNavigation, LeavingAScreenStopsTheRequestTheWorkerServes)
{
    // The test stands in for the worker: it takes the requests and serves them in a scope.
    auto scope = std::make_shared<backend::RequestScope>();
    app_test::AppHarness harness(1280, 800, {}, [scope](app::LumeAppOptions& options) {
        options.start_fetch_worker = [scope, start = std::move(options.start_fetch_worker)] {
            api::FetchHandle handle = start();
            handle.scope = scope;
            return handle;
        };
    });
    auto& app = harness.app();
    app.navigate(Screen::search("synth"));
    app.submit_request(api::FetchRequest::Search {"synth"});
    const std::stop_token search = scope->begin(1);

    // Staying on the same screen stops nothing; leaving it stops its request.
    app.navigate(Screen::search("synth"));
    EXPECT_FALSE(search.stop_requested());
    app.navigate(Screen::watch("w"));
    EXPECT_TRUE(search.stop_requested());

    // A request made after the stop is not hit by it, even when the worker takes it later.
    app.submit_request(api::FetchRequest::Video {"w"});
    const std::stop_token video = scope->begin(2);
    EXPECT_FALSE(video.stop_requested());
    // Going back leaves the watch screen too.
    harness.intent(UiIntent {UiIntent::GoBack {}});
    EXPECT_EQ(app.screen(), Screen::search("synth"));
    EXPECT_TRUE(video.stop_requested());
}

} // namespace

namespace {

// On a wide window the bounded pages stand in the middle, and the settings keep each
// switch near its label.
TEST(AppLayout, WideWindowsCentreBoundedPagesAndKeepSwitchesNearTheirLabels)
{
    struct Case {
        Screen screen;
        const char* page;
        double widest;
    };
    const Case cases[] = {
        {Screen::settings(), "settings_page", 880.0},
        {Screen::queue(), "queue_page", 920.0},
        {Screen::history(), "history_clear", 0.0},
    };
    for (const double width : {1280.0, 2560.0}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.page) + " at " + std::to_string(width));
            app_test::AppHarness harness(width, 1440, [&](app::LumeApp& app) {
                app.with_library(sample::catalogue());
                app.with_screen(c.screen);
                app.record_history("vid_teapot");
            });
            harness.frame();
            const auto scrollers = screens_test::of_kind(harness.driver().root(), "Scrollable");
            ASSERT_EQ(scrollers.size(), 1u);
            const auto view = scrollers.front()->bounds();
            auto* page = harness.find(c.page);
            ASSERT_NE(page, nullptr);
            if (c.widest > 0.0) {
                const auto box = page->bounds();
                EXPECT_LE(box.width(), c.widest);
                // Centred in the page area, the scroll bar aside.
                EXPECT_NEAR((box.x0 + box.x1) / 2.0, (view.x0 + view.x1) / 2.0, 10.0);
            } else {
                // The history's Clear button sits at the right of a centred 820 column.
                EXPECT_LE(page->bounds().x1, (view.x0 + view.x1) / 2.0 + 420.0);
            }
        }
    }
    app_test::AppHarness harness(2560, 1440, [](app::LumeApp& app) { app.with_screen(Screen::settings()); });
    harness.frame();
    auto* toggle = harness.find("switch_autoplay");
    ASSERT_NE(toggle, nullptr);
    const auto page = harness.find("settings_page")->bounds();
    EXPECT_LE(toggle->bounds().x1 - page.x0, 880.0); // not ~2,300 px from its label
}

// A click is a press and a release on one control. An update from a worker that rebuilds the
// page between the two (in the window, another window's save reported by the device-sync
// worker) must neither lose the click nor make one of a press dragged away.
struct ClickCase {
    const char* name;
    Screen screen;
    const char* control;
    std::function<bool(const app::LumeApp&)> clicked;
};

const ClickCase kClickCases[] = {
    {"a rail button", Screen::home(), "nav_queue",
        [](const app::LumeApp& app) { return app.screen() == Screen::queue(); }},
    {"a switch in the settings", Screen::settings(), "switch_autoplay",
        [](const app::LumeApp& app) { return !app.library().settings.flag(model::SettingFlag::Autoplay); }},
};

// Presses the control, lets a fetch reply rebuild the page, then releases at `release_at`
// (the control's centre when none is given).
void press_rebuild_release(app_test::AppHarness& harness, const char* control,
    std::optional<orvo_ui::Point> release_at = std::nullopt)
{
    auto* widget = harness.find(control);
    ASSERT_NE(widget, nullptr) << control;
    const auto p = widget->bounds().center();
    harness.dispatch(orvo_ui::input::PointerMove {p});
    harness.dispatch(orvo_ui::input::PointerPress {orvo_ui::input::PointerButton::Primary, p});
    harness.frame();
    const auto rebuilds = harness.driver().rebuilds();
    harness.worker().send(api::FetchReply::Connection {"offline — update 1", false});
    harness.frame();
    ASSERT_GT(harness.driver().rebuilds(), rebuilds) << "the reply did not rebuild the page";
    const auto q = release_at.value_or(p);
    if (release_at) {
        harness.dispatch(orvo_ui::input::PointerMove {q});
    }
    harness.dispatch(orvo_ui::input::PointerRelease {orvo_ui::input::PointerButton::Primary, q});
    harness.frame();
}

// Runs `check` on the case's screen, drawn once in a window whose controls are routed as
// the platform routes them.
template<typename Check> void on_click_case_screen(const ClickCase& c, const Check& check)
{
    SCOPED_TRACE(c.name);
    app_test::AppHarness harness(1280, 800, [&](app::LumeApp& app) {
        app.with_library(sample::catalogue());
        app.with_screen(c.screen);
        app.start_services();
        app.with_image_store(nullptr);
    });
    harness.route_controls();
    harness.frame();
    check(harness);
}

TEST(AppClicks, APageRebuiltBetweenPressAndReleaseKeepsTheClick)
{
    for (const auto& c : kClickCases) {
        on_click_case_screen(c, [&](app_test::AppHarness& harness) {
            ASSERT_FALSE(c.clicked(harness.app()));
            press_rebuild_release(harness, c.control);
            EXPECT_TRUE(c.clicked(harness.app()));
        });
    }
}

TEST(AppClicks, APressDraggedAwayAcrossARebuildClicksNothing)
{
    for (const auto& c : kClickCases) {
        on_click_case_screen(c, [&](app_test::AppHarness& harness) {
            // Released far from the control.
            press_rebuild_release(harness, c.control, orvo_ui::Point {1270.0, 790.0});
            EXPECT_FALSE(c.clicked(harness.app()));
            // The release ended the press: a later rebuild and a release on the control alone
            // click nothing either.
            harness.worker().send(api::FetchReply::Connection {"offline — update 2", false});
            harness.frame();
            auto* widget = harness.find(c.control);
            ASSERT_NE(widget, nullptr);
            harness.dispatch(orvo_ui::input::PointerRelease {
                orvo_ui::input::PointerButton::Primary, widget->bounds().center()});
            harness.frame();
            EXPECT_FALSE(c.clicked(harness.app()));
        });
    }
}

} // namespace
