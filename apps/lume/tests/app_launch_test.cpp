// The command line: which diagnostic mode runs, and which application state the launch
// flags build.

#include "action_tree/action_tree.hpp"
#include "app_test_support.hpp"
#include "entry/launch.hpp"
#include "model/screen_info.hpp"
#include "orvo/base/text.hpp"
#include "orvo/ui/launch/frame_driver.hpp"
#include "screens/palette.hpp"
#include "screens/shell.hpp"
#include "screens_test_support.hpp"
#include "widgets/intent_title.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>

namespace {

using entry::DiagnosticMode;
using Kind = DiagnosticMode::Kind;

// Prepends the program name "lume" so each case reads like a real command line. The user's
// arguments therefore start at index 1, which the bench test below relies on when it labels
// failures with args[1].
std::vector<std::string> argv(std::initializer_list<std::string> rest)
{
    std::vector<std::string> out {"lume"};
    out.insert(out.end(), rest);
    return out;
}

// Each case pairs a command line with the mode diagnostic_mode must pick, and nullopt means an
// ordinary launch. The engine cases show the fixed order at work: with "--probe-gst x
// --probe-stream y" the result names --probe-stream, even though --probe-gst comes first on the
// line.
TEST(EntryDiagnosticModes, FirstModeInTheFixedOrderRuns)
{
    struct Case {
        std::vector<std::string> args;
        std::optional<DiagnosticMode> expected;
    };
    // The default probe video and query are copied into strings so they compare directly with the
    // mode's fields. They are the expected values wherever a probe's own value is absent, empty,
    // or another flag.
    const std::string video(entry::kDefaultProbeVideo);
    const std::string query(entry::kDefaultProbeQuery);
    const std::vector<Case> cases {
        {argv({}), std::nullopt},
        {argv({"--route", "home"}), std::nullopt},
        // Both probes: trending is earlier in the order.
        {argv({"--probe", "cats", "--probe-trending"}), DiagnosticMode {Kind::Trending, "--probe-trending"}},
        // The engine probe's value: absent, empty after "=", or the next argument.
        {argv({"--probe-engine"}), DiagnosticMode {Kind::Engine, "--probe-engine", video}},
        {argv({"--probe-engine="}), DiagnosticMode {Kind::Engine, "--probe-engine", video}},
        {argv({"--probe-engine", "--narrow"}), DiagnosticMode {Kind::Engine, "--probe-engine", video}},
        {argv({"--probe-play=abc"}), DiagnosticMode {Kind::Engine, "--probe-play", "abc"}},
        {argv({"--probe-gst", "x", "--probe-stream", "y"}),
            DiagnosticMode {Kind::Engine, "--probe-stream", "y"}},
        {argv({"--live-shots", "/tmp/s", "rust"}),
            DiagnosticMode {Kind::LiveShots, "--live-shots", "/tmp/s", "rust"}},
        {argv({"--live-shots=/tmp/s", "--narrow"}),
            DiagnosticMode {Kind::LiveShots, "--live-shots", "/tmp/s", query}},
        // "--live-shots" as the last argument does not apply.
        {argv({"--live-shots"}), std::nullopt},
        {argv({"--probe-ytdlp"}), DiagnosticMode {Kind::Ytdlp, "--probe-ytdlp", query}},
        {argv({"--probe-avatars=cats"}), DiagnosticMode {Kind::Avatars, "--probe-avatars", "cats"}},
        {argv({"--probe", "--watch"}), DiagnosticMode {Kind::Probe, "--probe", query}},
        {argv({"--probe=dogs"}), DiagnosticMode {Kind::Probe, "--probe", "dogs"}},
    };
    // Streaming args.back() labels a failure with the last argument. For the empty case that is
    // the program name "lume".
    for (const auto& c : cases) {
        EXPECT_EQ(entry::diagnostic_mode(c.args), c.expected) << c.args.back();
    }
}

// Frames default to 90 when the value is missing, is not a number ("many"), or is negative ("-5").
// --watch and --loaded are read independently of the frame count.
TEST(EntryDiagnosticModes, ScrollBenchmarkTakesFramesAndItsFlags)
{
    struct Case {
        std::vector<std::string> args;
        std::uint32_t frames;
        bool watch;
        bool loaded;
    };
    const std::vector<Case> cases {
        {argv({"--bench-scroll", "240", "--watch"}), 240, true, false},
        {argv({"--bench-scroll=12", "--loaded"}), 12, false, true},
        {argv({"--bench-scroll", "many"}), 90, false, false},
        {argv({"--bench-scroll", "-5"}), 90, false, false},
        {argv({"--bench-scroll"}), 90, false, false},
    };
    for (const auto& c : cases) {
        const auto mode = entry::diagnostic_mode(c.args);
        // ASSERT_TRUE inside the loop ends the whole test on the first case with no mode, so later
        // cases are not checked after that failure.
        ASSERT_TRUE(mode) << c.args[1];
        EXPECT_EQ(mode->kind, Kind::BenchScroll);
        EXPECT_EQ(mode->frames, c.frames) << c.args[1];
        EXPECT_EQ(mode->watch, c.watch);
        EXPECT_EQ(mode->loaded, c.loaded);
    }
}

// Screen words match regardless of case ("TRENDING", "Subscriptions"), and "subs" is accepted for
// subscriptions. A "search:" prefix is stripped, and any other text, including the empty string,
// becomes a search for that text.
TEST(EntryRoutes, RouteTextNamesAScreenOrSearches)
{
    const std::vector<std::pair<std::string, model::Screen>> cases {
        {"home", model::Screen::home()},
        {"TRENDING", model::Screen::trending()},
        {"subs", model::Screen::subscriptions()},
        {"Subscriptions", model::Screen::subscriptions()},
        {"queue", model::Screen::queue()},
        {"history", model::Screen::history()},
        {"settings", model::Screen::settings()},
        {"watch:vid_teapot", model::Screen::watch("vid_teapot")},
        // The watch prefix is case-sensitive: anything else is a search for the whole text.
        {"Watch:vid_teapot", model::Screen::search("Watch:vid_teapot")},
        {"search:rust lang", model::Screen::search("rust lang")},
        {"lofi beats", model::Screen::search("lofi beats")},
        {"", model::Screen::search("")},
    };
    for (const auto& [text, screen] : cases) {
        EXPECT_EQ(entry::route_screen(text), screen) << text;
    }
}

// Every screen reads the same row of the screen table everywhere: its key and route, its
// JSON form, the window title, the rail entry, and the title of the command that opens it
// in the action tree, on the rail's control and as the Navigate intent's action.
TEST(EntryRoutes, EveryScreenAgreesWithItsRowOfTheScreenTable)
{
    // The navigation resource is built once and queried for every row of the table.
    const auto navigation = action_tree::navigation_resource();
    for (const auto& info : model::screen_table) {
        // Only kinds that carry text get the placeholder "x_unknown". Their key is then
        // "word:x_unknown", and a search's window title ends in " for x_unknown".
        const model::Screen screen {info.kind, info.carries_text ? "x_unknown" : ""};
        SCOPED_TRACE(std::string(info.name));
        EXPECT_EQ(model::screen_info(info.kind).name, info.name);
        EXPECT_EQ(screen.carries_text(), info.carries_text);

        const auto key = model::screen_key(screen);
        EXPECT_EQ(key, info.carries_text ? std::string(info.word) + ":x_unknown" : std::string(info.word));
        // Channel and playlist pages have keys but no route: their key searches for itself.
        const bool routed = !info.carries_text || info.text_route;
        // For example, a text-carrying row without text_route gets back search("word:x_unknown")
        // instead of its own screen.
        EXPECT_EQ(entry::route_screen(key), routed ? screen : model::Screen::search(key));

        model::Screen read_back;
        // Converting to a value and reading it back must give an equal screen, so the JSON form
        // loses nothing.
        ASSERT_TRUE(model::read(model::to_value(screen), read_back));
        EXPECT_EQ(read_back, screen);
        EXPECT_EQ(model::variant_name(info.kind), info.name);

        EXPECT_EQ(
            widgets::intent_title(widgets::UiIntent {widgets::UiIntent::Navigate {screen}}), info.open_title);
        const auto* action = navigation.find_action(info.action_id);
        // A row with an empty action_id has no command in the tree, so find_action must return
        // null. Otherwise the command's title must equal the row's open title.
        if (info.action_id.empty()) {
            EXPECT_EQ(action, nullptr);
        } else {
            ASSERT_NE(action, nullptr);
            EXPECT_EQ(action->title, info.open_title);
        }
        // rail_key yields the row's word only for screens with a rail place, and nullopt for
        // RailPlace::None.
        EXPECT_EQ(screens::rail_key(screen),
            info.rail == model::RailPlace::None ? std::nullopt : std::optional<std::string_view>(info.word));

        // Each row gets a fresh 1280×800 app opened on its screen. One frame is run before reading
        // accessibility, so the window name reflects that screen.
        app_test::AppHarness harness(1280, 800, [&](app::LumeApp& app) { app.with_screen(screen); });
        harness.frame();
        const auto window = harness.app().accessibility();
        ASSERT_TRUE(window && window->name);
        const std::string title(info.title);
        EXPECT_EQ(*window->name,
            "Lume — " + (info.kind == model::Screen::Kind::Search ? title + " for x_unknown" : title));
        if (info.rail != model::RailPlace::None) {
            // A rail entry's control id is "nav_" plus its label in lower case. For example, a
            // label "Home" would be looked up as "nav_home".
            const auto id = "nav_" + orvo::text::to_lower(info.rail_label);
            auto* entry = harness.find(id);
            ASSERT_NE(entry, nullptr) << id;
            const auto node = entry->accessibility();
            ASSERT_TRUE(node && node->name);
            EXPECT_EQ(*node->name, info.rail_label);
        }
    }
}

// Takes the arguments without the program name that argv() adds, and parses them against the
// launch record's flags and options. A parse failure is recorded as a non-fatal failure and yields
// default LaunchArgs, so the calling test keeps running.
orvo_ui::launch::LaunchArgs parse(std::vector<std::string> args)
{
    const auto record = entry::launch_record();
    auto parsed = orvo_ui::launch::LaunchArgs::parse(args, record.flags, record.options);
    EXPECT_TRUE(parsed.has_value());
    return parsed.value_or(orvo_ui::launch::LaunchArgs {});
}

// The record declares exactly the flags and options the launch code reads (has("--x") and
// value("--x") in entry/launch.cpp), each once: one declared but never read would be accepted
// and ignored, one read but not declared refused at the command line.
TEST(EntryLaunch, RecordDeclaresTheFlagsAndOptionsTheLaunchReads)
{
    const auto record = entry::launch_record();
    EXPECT_EQ(record.application_id, "so.orvo.lume");

    // LUME_SOURCE_DIR must point at the source tree, or the file fails to open and the test stops
    // at the next assertion.
    std::ifstream file(std::filesystem::path(LUME_SOURCE_DIR) / "apps/lume/src/entry/launch.cpp");
    ASSERT_TRUE(file);
    const std::string source {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    std::set<std::string> read_flags;
    std::set<std::string> read_options;
    // Captures the method and a "--" name made of lower-case letters and hyphens: has calls count
    // as flags and value calls as options. Only literal calls written in exactly this form are
    // seen.
    const std::regex reads(R"re(\.(has|value)\("(--[a-z-]+)"\))re");
    for (auto it = std::sregex_iterator(source.begin(), source.end(), reads); it != std::sregex_iterator();
         ++it) {
        ((*it)[1] == "has" ? read_flags : read_options).insert((*it)[2]);
    }
    // An empty scan would make a record with no flags compare equal, so finding at least one read
    // keeps the comparison meaningful.
    EXPECT_FALSE(read_flags.empty());
    EXPECT_EQ(std::set<std::string>(record.flags.begin(), record.flags.end()), read_flags);
    EXPECT_EQ(std::set<std::string>(record.options.begin(), record.options.end()), read_options);
    // The sets collapse repeats, so a record list longer than its set means some name appears in
    // the record twice.
    EXPECT_EQ(read_flags.size(), record.flags.size()) << "a flag declared twice";
    EXPECT_EQ(read_options.size(), record.options.size()) << "an option declared twice";

    // What the record declares is what the command line takes.
    for (const std::string& flag : record.flags) {
        // Each declared flag alone must parse and then be reported by has.
        EXPECT_TRUE(parse({flag}).has(flag)) << flag;
    }
    for (const std::string& option : record.options) {
        // Each declared option takes the following argument as its value, here "x".
        EXPECT_EQ(parse({option, "x"}).value(option), "x") << option;
    }
    const std::vector<std::string> unknown {"--not-a-flag"};
    // A name the record does not declare makes parse return no value, rather than being ignored.
    EXPECT_FALSE(orvo_ui::launch::LaunchArgs::parse(unknown, record.flags, record.options).has_value());
    // Every hook the record carries must be set, not just the flag lists.
    EXPECT_TRUE(record.default_factory && record.factory_from_args && record.register_actions
        && record.initial_window_size && record.persistence_opener);
}

TEST(EntryLaunch, WindowSizeIsNarrowOnlyWithoutAnExplicitSize)
{
    using orvo_ui::launch::WindowSize;
    // With no flags the window is 1280×800, and --narrow alone changes only the width, to 560.
    EXPECT_EQ(entry::initial_window_size(parse({})), (WindowSize {1280, 800}));
    EXPECT_EQ(entry::initial_window_size(parse({"--narrow", "--route", "home"})), (WindowSize {560, 800}));
    // Once --window-size is given, --narrow has no effect, and initial_window_size returns the
    // default 1280×800 rather than the size on the command line.
    EXPECT_EQ(entry::initial_window_size(parse({"--narrow", "--window-size", "900x700"})),
        (WindowSize {1280, 800}));
}

// The first flag that applies decides; later ones are not looked at.
TEST(EntryLaunch, FactoryFromArgumentsBuildsTheStateOfTheFirstFlag)
{
    struct Case {
        std::vector<std::string> args;
        model::Screen screen;
        std::function<void(const app::LumeApp&)> check;
    };
    // Each case lists the deciding flag first and a competing flag after it. For example,
    // "--narrow --route settings" stays on home with no back history, because the route is never
    // applied.
    const std::vector<Case> cases {
        {{"--empty", "--loading"}, model::Screen::home(),
            [](const app::LumeApp& app) {
                EXPECT_TRUE(app.library().videos.empty());
                EXPECT_FALSE(app.library().trending_loading);
                // --empty leaves the library with no videos, not loading, and marked offline.
                EXPECT_EQ(app.library().connection, "offline — network unavailable");
            }},
        {{"--loading", "--device-sync"}, model::Screen::home(),
            [](const app::LumeApp& app) {
                EXPECT_TRUE(app.library().videos.empty());
                EXPECT_TRUE(app.library().trending_loading);
            }},
        {{"--device-sync", "--palette"}, model::Screen::settings(),
            [](const app::LumeApp& app) {
                // --device-sync opens settings with two peers, and the later --palette is not
                // applied.
                EXPECT_EQ(app.device_sync().status().peers.size(), 2U);
                EXPECT_FALSE(app.library().palette_open);
            }},
        {{"--palette"}, model::Screen::home(),
            [](const app::LumeApp& app) {
                EXPECT_TRUE(app.library().palette_open);
                EXPECT_EQ(app.library().palette_query, entry::kDefaultPaletteQuery);
                // The demonstration shows rows, not "No matches".
                screens::PaletteIndex index;
                index.refresh(app.library());
                EXPECT_FALSE(screens::palette_rows(app.library(), index).empty());
            }},
        {{"--palette", "--palette-query", "teapot"}, model::Screen::home(),
            [](const app::LumeApp& app) {
                EXPECT_EQ(app.library().palette_query, "teapot");
                // The palette's text cell must hold the same query as the library, so the field
                // shows what is being searched.
                EXPECT_EQ(orvo_ui::local_state::local_state_text(app.palette_cell()), "teapot");
            }},
        {{"--narrow", "--route", "settings"}, model::Screen::home(),
            [](const app::LumeApp& app) { EXPECT_FALSE(app.navigation().can_go_back()); }},
        {{"--route", "search:teapot"}, model::Screen::search("teapot"),
            [](const app::LumeApp& app) {
                EXPECT_EQ(app.library().search_query, "teapot");
                EXPECT_EQ(orvo_ui::local_state::local_state_text(app.search_cell()), "teapot");
            }},
        {{"--route", "watch:vid_teapot", "--window-size", "400x300"}, model::Screen::watch("vid_teapot"),
            [](const app::LumeApp& app) {
                // The window size reaches the viewport, and a 400-wide viewport puts the app in
                // compact mode.
                EXPECT_EQ(app.viewport().width(), 400.0);
                EXPECT_TRUE(app.is_compact());
            }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front());
        // Each case gets its own held worker, so no state carries over between cases.
        auto worker = std::make_shared<app_test::HeldWorker>();
        const auto app = entry::app_from_args(parse(c.args), app_test::test_options(worker));
        EXPECT_EQ(app->screen(), c.screen);
        // Apps built from arguments are not live and have no fetch worker.
        EXPECT_FALSE(app->is_live());
        EXPECT_FALSE(app->has_fetch_worker());
        c.check(*app);
    }
}

// The platform gives a demonstration an empty document of its own once the state is built:
// the sample's followed channels are in it, so following one more or one fewer changes just
// that one.
TEST(EntryLaunch, TheDemonstrationsDocumentHoldsItsSampleChoices)
{
    app_test::AppHarness harness(1280, 800, [](app::LumeApp& app) {
        app.with_library(sample::catalogue());
        app.with_screen(model::Screen::subscriptions());
        app.mark_demonstration();
    });
    harness.route_controls();
    harness.frame();
    auto& app = harness.app();
    const auto followed = app.library().subscriptions.size();
    // At least three followed channels are needed, so that after one is removed others remain to
    // confirm that only the toggled one changed.
    ASSERT_GE(followed, 3U);
    // The first toggle unfollows ch_gritbyte and drops the count by one. The second restores the
    // original count.
    harness.intent(widgets::UiIntent {widgets::UiIntent::ToggleSubscription {"ch_gritbyte"}});
    harness.frame();
    EXPECT_EQ(app.library().subscriptions.size(), followed - 1);
    EXPECT_FALSE(app.library().is_subscribed("ch_gritbyte"));
    EXPECT_TRUE(app.library().is_subscribed("ch_orbitfable"));
    harness.intent(widgets::UiIntent {widgets::UiIntent::ToggleSubscription {"ch_gritbyte"}});
    harness.frame();
    EXPECT_EQ(app.library().subscriptions.size(), followed);
}

TEST(EntryLaunch, PlayDemoOnAnEmptyLibraryPlaysTheDonut)
{
    auto worker = std::make_shared<app_test::HeldWorker>();
    auto app = std::make_unique<app::LumeApp>(app_test::test_options(worker));
    // Even with an empty library, the play demo opens the watch screen for vid_donut and streams
    // it.
    app->with_empty_library().with_play_demo();
    EXPECT_EQ(app->screen(), model::Screen::watch("vid_donut"));
    EXPECT_EQ(app->stream_video(), "vid_donut");
}

// The demonstration starts inside a segment it shows rather than skips: its skip button is
// on screen, and the position stays where the demonstration put it.
TEST(EntryLaunch, PlayDemoShowsTheSkipButtonOfTheSegmentItStartsIn)
{
    auto worker = std::make_shared<app_test::HeldWorker>();
    auto owned = entry::app_from_args(parse({"--play-demo"}), app_test::test_options(worker));
    // A raw pointer is kept before ownership moves into the driver. It stays valid only while the
    // driver lives.
    app::LumeApp* app = owned.get();
    orvo_ui::launch::FrameDriver driver(std::move(owned), orvo_ui::theme::Theme::dark(), 1.0);
    driver.set_viewport(1280, 800);
    // Three frames are run, and each must produce a result before the position and segment are
    // checked.
    for (int i = 0; i < 3; ++i) {
        orvo_ui::scene::Scene scene;
        ASSERT_TRUE(driver.frame(scene, true).has_value());
    }
    EXPECT_EQ(app->active_segment(), 75.0);
    EXPECT_NEAR(app->library().position, 45.0, 1.0);
    // The message is built only when the expectation fails, that is, when notices is non-empty, so
    // front() is never called on an empty list.
    EXPECT_TRUE(app->library().notices.empty()) << app->library().notices.front();
    const auto* button = screens_test::find(driver.root(), "sb_skip_btn");
    ASSERT_NE(button, nullptr);
    // A positive width shows the button is laid out on screen, not merely present in the tree.
    EXPECT_GT(button->bounds().width(), 0.0);
}

TEST(EntryShortUrl, CutsQueriesAndLongAddresses)
{
    // The 24-byte prefix plus 60 letters makes 84 bytes, so cutting at 72 bytes keeps the prefix
    // and 48 letters.
    const std::string long_path = "https://example.invalid/" + std::string(60, 'a');
    // The 24-byte prefix and 47 letters fill 71 bytes, so "é" occupies bytes 71 and 72.
    const std::string accented = "https://example.invalid/" + std::string(47, 'a') + "é" + "rest";
    const std::vector<std::pair<std::string, std::string>> cases {
        {"", "<none>"},
        {"https://a.invalid/v.mp4?sig=secret", "https://a.invalid/v.mp4"},
        {long_path.substr(0, 72), long_path.substr(0, 72)},
        {long_path + "?x", long_path.substr(0, 72) + "…"},
        // Byte 72 is the second byte of "é": the whole rest is kept.
        {accented, accented + "…"},
    };
    for (const auto& [url, expected] : cases) {
        // Failures are labelled with the input address.
        EXPECT_EQ(entry::short_url(url), expected) << url;
    }
}

} // namespace
