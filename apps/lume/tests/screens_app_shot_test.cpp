/*
 * Draws the application offscreen with launch::ShotFrame, writes PNG shots under the build
 * directory, then probes the pictures and the widget tree. Every shot follows one sequence: build
 * a LumeApp, set it up, sync and lay out the frame over several passes, sync once more, draw, and
 * write the PNG; only then are pixels and widget bounds checked. One test launches the app from
 * command-line arguments in ten states and four looks and samples colours, one sets up loading,
 * failure and notice states and checks which texts appear, and one checks that two notices cover
 * no control at three window sizes. The apps of each test share one HeldWorker.
 */
#include "entry/launch.hpp"
#include "orvo/ui/launch/shot_frame.hpp"
#include "screens/shell.hpp"
#include "screens_test_support.hpp"
#include "shell_test_support.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace {

namespace color = orvo_ui::color;
namespace launch = orvo_ui::launch;
namespace scene = orvo_ui::scene;
namespace theme = orvo_ui::theme;
namespace widget = orvo_ui::widget;
using orvo_ui::Rect;

// One pixel's colour channels, each from 0 to 255, with alpha left out.
struct Rgb {
    int r, g, b;
};

// Coordinates are truncated to whole pixels; the packed value holds red in its top byte, then
// green, then blue, and the lowest byte is dropped.
Rgb pixel(const scene::Image& image, double x, double y)
{
    const std::uint32_t rgba = image.rgba_at(static_cast<int>(x), static_cast<int>(y));
    return {static_cast<int>(rgba >> 24), static_cast<int>((rgba >> 16) & 0xff),
        static_cast<int>((rgba >> 8) & 0xff)};
}

// Theme colour components are fractions of 1, scaled to 0 to 255 and rounded: 0.5 becomes 128, so
// with the default tolerance of 3 a channel from 125 to 131 passes.
bool near(const Rgb& seen, const color::Color& expected, int tolerance = 3)
{
    return std::abs(seen.r - static_cast<int>(std::lround(expected.r * 255))) <= tolerance
        && std::abs(seen.g - static_cast<int>(std::lround(expected.g * 255))) <= tolerance
        && std::abs(seen.b - static_cast<int>(std::lround(expected.b * 255))) <= tolerance;
}

// Formats a sampled pixel for failure messages, e.g. "rgb(18,18,20)".
std::string describe(const Rgb& c)
{
    return "rgb(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}

// A named theme; the name becomes the suffix of each shot's file name.
struct Look {
    const char* name;
    theme::Theme theme;
};

std::vector<Look> looks()
{
    // Four looks: the dark, light and high-contrast themes, and theme_at(1.5) from the test
    // support, whose scale decides below whether the rail shows.
    return {{"dark", theme::Theme::dark()}, {"light", theme::Theme::light()},
        {"contrast", theme::Theme::high_contrast()}, {"dark_1.5", screens_test::theme_at(1.5)}};
}

// A command line of the program, as the window's factory reads it.
struct Launch {
    const char* name;
    std::vector<std::string> arguments;
    // The shot's window size is 1280 by 800 unless a state sets its own; only the narrow state
    // does, at 560 wide.
    int width = 1280;
    int height = 800;
};

std::vector<Launch> launches()
{
    // The watch route names the first catalogue video, so the watched id exists in the sample
    // data.
    const std::string watched = sample::catalogue().videos.front().id;
    // Ten states; with four looks that makes forty shots.
    return {
        {"home", {"--route", "home"}},
        {"trending", {"--route", "trending"}},
        {"subs", {"--route", "subs"}},
        {"queue", {"--route", "queue"}},
        {"history", {"--route", "history"}},
        {"search", {"--route", "search:window"}},
        {"watch", {"--route", "watch:" + watched}},
        {"narrow", {"--narrow"}, 560, 800},
        {"empty", {"--empty"}},
        {"loading", {"--loading"}},
    };
}

std::unique_ptr<::app::LumeApp> launch_app(
    const Launch& launch, const std::shared_ptr<shell_test::HeldWorker>& worker)
{
    // Parses the arguments against the flags and options that the program's entry point declares,
    // then builds the app from them with quiet options tied to the shared worker.
    const auto record = entry::launch_record();
    auto args = launch::LaunchArgs::parse(launch.arguments, record.flags, record.options);
    EXPECT_TRUE(args.has_value()) << launch.name;
    return entry::app_from_args(*args, shell_test::quiet_options(worker));
}

// Every launch state of the program in every look, drawn as the window would draw it and
// written beside the build as shots/app/{state}_{look}.png. Probes check that the chrome
// and the selected rail entry carry the theme's colours.
TEST(AppShots, EveryLaunchStateInEveryLook)
{
    // LUME_BINARY_DIR comes from the build; create_directories leaves an existing directory as it
    // is.
    const std::filesystem::path dir = std::filesystem::path(LUME_BINARY_DIR) / "shots" / "app";
    std::filesystem::create_directories(dir);
    // One worker serves every app in this test.
    auto worker = std::make_shared<shell_test::HeldWorker>();
    for (const Look& look : looks()) {
        for (const Launch& state : launches()) {
            const std::string name = std::string(state.name) + "_" + look.name;
            auto app = launch_app(state, worker);
            // The frame takes the state's own size and the look's theme.
            launch::ShotFrame frame(state.width, state.height, look.theme);
            frame.set_still(true);
            // Two passes: the first layout tells the application how wide the window is.
            for (int pass = 0; pass < 2; ++pass) {
                frame.sync(*app);
                ASSERT_TRUE(frame.layout(*app).has_value()) << name;
                static_cast<void>(app->take_structure_dirty());
            }
            // One last sync after the layout passes, then the draw.
            frame.sync(*app);
            auto image = frame.draw(*app);
            ASSERT_TRUE(image.has_value()) << name;
            ASSERT_TRUE(launch::ShotFrame::write_png(*image, dir / (name + ".png")).has_value()) << name;

            // The top bar, above its search field, is the chrome.
            const Rgb bar = pixel(*image, state.width - 200.0, 4);
            EXPECT_TRUE(near(bar, look.theme.chrome)) << name << " bar " << describe(bar);
            const bool rail = app->sidebar_visible();
            // The rail shows only at 760 px or wider and below scale 1.5, so the narrow state
            // hides it, as does any look scaled to 1.5 or more; the chrome and entry checks stop
            // there.
            EXPECT_EQ(rail, state.width >= 760 && look.theme.scale < 1.5f) << name;
            if (!rail) {
                continue;
            }
            // The rail ground is sampled 4 px from the left edge and 120 px above the bottom of
            // the window.
            const Rgb rail_ground = pixel(*image, 4, state.height - 120.0);
            EXPECT_TRUE(near(rail_ground, look.theme.chrome)) << name << " rail " << describe(rail_ground);
            // The selected entry is filled with the accent, just inside its left edge.
            if (auto key = screens::rail_key(app->screen())) {
                widget::Widget* entry = screens_test::find(*app, "nav_" + std::string(*key));
                ASSERT_NE(entry, nullptr) << name;
                const Rect box = entry->bounds();
                const Rgb fill = pixel(*image, box.x0 + 5, box.y0 + box.height() / 2);
                // The accent is allowed a wider tolerance of 6.
                EXPECT_TRUE(near(fill, look.theme.accent, 6)) << name << " entry " << describe(fill);
            }
        }
    }
}

// The loading, failure and notice states of the live application and the sample
// catalogue's watch page, written as shots/states/{state}.png for a person to look at.

namespace launch = orvo_ui::launch;

// One setup of the application, a text it must show and one it must not, and whether the live
// services are started.
struct StateShot {
    const char* name;
    // When set, the app's services start with no image store before the first frame.
    bool live;
    std::function<void(app::LumeApp&)> prepare;
    // A text the state shows, and one it must not.
    const char* shown;
    const char* not_shown;
};

std::vector<StateShot> state_shots()
{
    // Applies a trending reply with no videos and an error text; the list the call fills is not
    // used here.
    const auto fail_trending = [](app::LumeApp& app) {
        std::vector<std::string> unused;
        app.apply_fetch_reply(api::FetchReply::Trending {{}, "yt-dlp: unable to download webpage"}, unused);
    };
    // home_loading has no setup, so its shot shows the state after the first frame's request with
    // no reply applied, and "Nothing to show yet" must not appear.
    return {
        {"home_loading", true, {}, nullptr, "Nothing to show yet"},
        {"home_failed", true, fail_trending, "Home refresh delayed", "Nothing to show yet"},
        {"trending_failed", true,
            [fail_trending](app::LumeApp& app) {
                app.navigate(model::Screen::trending());
                fail_trending(app);
            },
            "Trending delayed", nullptr},
        {"search_loading", true,
            [](app::LumeApp& app) {
                app.with_screen(model::Screen::search("teapot"));
                app.library_mut().searching = true;
            },
            nullptr, "No results"},
        {"search_failed", true,
            [](app::LumeApp& app) {
                app.with_screen(model::Screen::search("teapot"));
                std::vector<std::string> unused;
                app.apply_fetch_reply(api::FetchReply::Search {"teapot", {}, {}, {},
                                          "Could not resolve host: www.example.invalid; the request was "
                                          "tried three times over two "
                                          "addresses, and the last attempt ended after 8 seconds without an "
                                          "answer from the server"},
                    unused);
            },
            "Search delayed", "No results"},
        {"sample_watch", false,
            [](app::LumeApp& app) {
                app.with_screen(model::Screen::watch(sample::catalogue().videos.front().id));
            },
            "Nothing can play in the sample catalogue", nullptr},
        {"notices", false,
            [](app::LumeApp& app) {
                app.library_mut().push_notice(
                    "Paste a pairing invite first, or unlock the desktop secret broker");
                app.library_mut().push_notice("Skipped to 1:05");
            },
            "Skipped to 1:05", nullptr},
    };
}

TEST(StateShots, LoadingFailureAndNoticeStates)
{
    const std::filesystem::path dir = std::filesystem::path(LUME_BINARY_DIR) / "shots" / "states";
    std::filesystem::create_directories(dir);
    auto worker = std::make_shared<shell_test::HeldWorker>();
    for (const StateShot& state : state_shots()) {
        SCOPED_TRACE(state.name);
        // A fresh app for each state, all on the shared worker.
        auto app = std::make_unique<app::LumeApp>(shell_test::quiet_options(worker));
        if (state.live) {
            app->start_services();
            app->with_image_store(nullptr);
        }
        launch::ShotFrame frame(1280, 800, orvo_ui::theme::Theme::dark());
        frame.set_still(true);
        frame.sync(*app); // the first frame: the live application asks for its feed
        // Setup runs after that first frame, so its replies are applied after the feed request has
        // been made.
        if (state.prepare) {
            state.prepare(*app);
        }
        for (int pass = 0; pass < 2; ++pass) {
            frame.sync(*app);
            ASSERT_TRUE(frame.layout(*app).has_value());
            static_cast<void>(app->take_structure_dirty());
        }
        frame.sync(*app);
        auto image = frame.draw(*app);
        ASSERT_TRUE(image.has_value());
        ASSERT_TRUE(
            launch::ShotFrame::write_png(*image, dir / (std::string(state.name) + ".png")).has_value());
        // A null text means that side is not checked.
        if (state.shown != nullptr) {
            EXPECT_TRUE(screens_test::has_text(*app, state.shown));
        }
        if (state.not_shown != nullptr) {
            EXPECT_FALSE(screens_test::has_text(*app, state.not_shown));
        }
    }
}

// Every control the keyboard can reach, laid out.
void collect_controls(orvo_ui::widget::Widget& widget, std::vector<orvo_ui::widget::Widget*>& out)
{
    // Walks the tree depth first, keeping focusable widgets with a positive width and height, so
    // zero-sized controls are left out.
    const auto box = widget.bounds();
    if (widget.is_focusable() && box.width() > 0.0 && box.height() > 0.0) {
        out.push_back(&widget);
    }
    for (const auto& child : widget.children()) {
        collect_controls(*child, out);
    }
}

// Two notices, a failure and a success, at the widths of a small window, a laptop and a large
// display, over the pages where the issue was seen: a picture of each, and the notices cover no
// control, leave the rail as it was and keep the watch page's action row in the window.
TEST(StateShots, TwoNoticesAtEveryWidth)
{
    // Each page at each size is built twice, without and with the two notices, so that widget
    // positions can be compared between the two builds.
    const std::filesystem::path dir = std::filesystem::path(LUME_BINARY_DIR) / "shots" / "notices";
    std::filesystem::create_directories(dir);
    auto worker = std::make_shared<shell_test::HeldWorker>();
    // A page is a name for the shot file and the screen the app opens on.
    struct Page {
        const char* name;
        model::Screen screen;
    };
    const Page pages[] = {
        {"watch", model::Screen::watch("vid_teapot")},
        {"settings", model::Screen::settings()},
        {"history", model::Screen::history()},
    };
    // Three window sizes: 600 by 800, 1280 by 800 and 2560 by 1440; each shot file is named by
    // page and width.
    for (const auto& [width, height] :
        {std::pair {600, 800}, std::pair {1280, 800}, std::pair {2560, 1440}}) {
        for (const Page& page : pages) {
            SCOPED_TRACE(fmt::format("{} at {}x{}", page.name, width, height));
            // Builds, sets up and lays out one app, and returns it with its frame so that both
            // live as long as the checks; this path runs three layout passes, where the other
            // tests run two.
            const auto laid_out = [&](bool notices) {
                auto app = std::make_unique<app::LumeApp>(shell_test::quiet_options(worker));
                app->with_screen(page.screen);
                // Both builds record vid_teapot in the history before layout.
                app->record_history("vid_teapot");
                if (notices) {
                    app->library_mut().push_notice(
                        "That change could not be saved to your library. Please try again.");
                    app->library_mut().push_notice("Your changes are saved again.", model::NoticeTone::Done);
                }
                auto frame
                    = std::make_unique<launch::ShotFrame>(width, height, orvo_ui::theme::Theme::dark());
                frame->set_still(true);
                for (int pass = 0; pass < 3; ++pass) {
                    frame->sync(*app);
                    EXPECT_TRUE(frame->layout(*app).has_value());
                    static_cast<void>(app->take_structure_dirty());
                }
                frame->sync(*app);
                return std::pair {std::move(app), std::move(frame)};
            };
            auto [plain, plain_frame] = laid_out(false);
            auto [app, frame] = laid_out(true);
            auto image = frame->draw(*app);
            ASSERT_TRUE(image.has_value());
            ASSERT_TRUE(launch::ShotFrame::write_png(*image, dir / fmt::format("{}_{}.png", page.name, width))
                            .has_value());

            auto* strip = screens_test::find(*app, "notice_region");
            ASSERT_NE(strip, nullptr);
            const auto band = strip->bounds();
            // Bounds are fractional, so edges are compared with half a pixel of slack.
            EXPECT_LE(band.y1, height + 0.5);
            std::vector<orvo_ui::widget::Widget*> controls;
            collect_controls(*app, controls);
            const auto scrollers = screens_test::of_kind(*app, "Scrollable");
            // Each page has exactly one Scrollable, whose bounds are the visible page area the
            // checks clip against.
            ASSERT_EQ(scrollers.size(), 1u);
            const auto view = scrollers.front()->bounds();
            // The page scrolls in the room above the notices.
            EXPECT_LE(view.y1, band.y0 + 0.5);
            for (auto* control : controls) {
                auto box = control->bounds();
                // What shows of a control on the page: one below the fold is reached by
                // scrolling, which the notices must not take away either.
                if (box.x0 >= view.x0 && box.x1 <= view.x1 + 0.5) {
                    // Clips the control to the page's visible rows: a control from y 700 to 760
                    // under a view that ends at 650 keeps no visible height and is skipped.
                    box = Rect {box.x0, std::max(box.y0, view.y0), box.x1, std::min(box.y1, view.y1)};
                    if (box.height() <= 0.0) {
                        continue;
                    }
                }
                // A control that lies wholly inside the notice band is one of the notices' own
                // controls.
                if (box.y0 >= band.y0 - 0.5 && box.y1 <= band.y1 + 0.5 && box.x0 >= band.x0 - 0.5
                    && box.x1 <= band.x1 + 0.5) {
                    continue; // the notices' own buttons
                }
                // The comparisons are strict, so a control that only touches the band's edge does
                // not count as overlapping.
                const bool overlaps
                    = box.x0 < band.x1 && band.x0 < box.x1 && box.y0 < band.y1 && band.y0 < box.y1;
                // The failure names the control's id, or "a control" when it has none.
                EXPECT_FALSE(overlaps) << control->id().value_or("a control");
            }
            // The rail keeps its entries where they were.
            if (auto* settings = screens_test::find(*plain, "nav_settings")) {
                auto* moved = screens_test::find(*app, "nav_settings");
                ASSERT_NE(moved, nullptr);
                EXPECT_EQ(moved->bounds(), settings->bounds());
            }
            // The watch page's actions stay in the window, above the notices.
            if (auto* share = screens_test::find(*app, "share_btn")) {
                EXPECT_LE(share->bounds().y1, band.y0);
                EXPECT_EQ(share->bounds(), screens_test::find(*plain, "share_btn")->bounds());
            }
        }
    }
}

} // namespace
