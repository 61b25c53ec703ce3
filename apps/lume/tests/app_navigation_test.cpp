// Navigation stacks, the application's links, and the input the application itself reads:
// Ctrl+K, the back keys, the edge swipe and Escape.

#include "app/links.hpp"
#include "app/navigation.hpp"
#include "app_test_support.hpp"

#include <gtest/gtest.h>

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
    EXPECT_EQ(app.library().screen, Screen::trending());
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
    EXPECT_EQ(lib.screen, Screen::trending());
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
        EXPECT_EQ(harness.app().library().screen, c.back ? Screen::home() : Screen::trending());
        // Nothing left to go back to: the key changes nothing.
        harness.key(c.key, c.modifiers);
        EXPECT_EQ(harness.app().library().screen, c.back ? Screen::home() : Screen::trending());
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
    EXPECT_EQ(app.library().screen, Screen::trending());
    harness.key(Key::named(NamedKey::Escape));
    EXPECT_EQ(app.library().screen, Screen::home());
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
        EXPECT_EQ(harness.app().library().screen, c.back ? Screen::home() : Screen::trending());
        EXPECT_EQ(harness.app().navigation().forward_stack().size(), c.back ? 1U : 0U);
    }
}

TEST(AppIntents, SearchAndQualityIntentsChangeOnlyWhatTheyMay)
{
    app_test::AppHarness harness;
    auto& app = harness.app();

    // An empty field shows the Search screen and asks for nothing.
    harness.intent(UiIntent {UiIntent::Search {}});
    EXPECT_EQ(app.library().screen, Screen::search(""));
    EXPECT_FALSE(app.has_fetch_worker());

    static_cast<void>(orvo_ui::local_state::publish_text(app.search_cell(), "teapot"));
    harness.intent(UiIntent {UiIntent::Search {}});
    EXPECT_EQ(app.library().screen, Screen::search("teapot"));
    EXPECT_EQ(app_test::request_kinds(harness.worker().take_requests()), std::vector<std::string> {"search:teapot"});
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
    EXPECT_EQ(app.library().settings.segment_mode(model::SponsorCategory::Sponsor), model::SegmentMode::Disabled);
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
    EXPECT_EQ(app.library().screen, Screen::search("synth"));
    EXPECT_TRUE(video.stop_requested());
}

} // namespace
