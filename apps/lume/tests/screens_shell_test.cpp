/*
 * Tests for the application shell: rail, top bar, page scrolling, keyboard focus and
 * responsiveness while fetching. They run a real app::LumeApp inside a window-less FrameDriver.
 * Shell wraps the driver: it runs an optional setup callback before the first frame and records
 * control invocations instead of executing them. After each input it settles, running frames until
 * structure_dirty clears. Tests send simulated pointer, wheel, key and text events, then look
 * widgets up by id or kind. The last test puts a script named yt-dlp first on PATH; it holds its
 * search until released, and the test checks that frames stay fast while the fetch worker waits.
 */
#include "action_tree/bindings.hpp"
#include "app/lume_app.hpp"
#include "fetch/fetch_worker.hpp"
#include "orvo/runtime/tests/temp_folder.hpp"
#include "orvo/ui/widget/nav_split.hpp"
#include "orvo/ui/widget/text_input.hpp"
#include "sample/catalogue.hpp"
#include "screens/shell.hpp"
#include "screens_test_support.hpp"
#include "shell_test_support.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <thread>

namespace {

using namespace screens_test;
using orvo_ui::input::Key;
using orvo_ui::input::NamedKey;
using shell_test::HeldWorker;
using shell_test::long_catalogue;
using shell_test::quiet_options;
using widgets::UiIntent;

// The whole application in a window-less frame loop: the rail, the top bar and the page,
// with control invocations collected instead of carried out.
bool find_path(const Widget& root, const Widget* target)
{
    // Depth-first search for target among root's descendants; root itself never matches. The
    // palette test relies on this and checks separately that the scrim itself is not focused.
    for (const auto& child : root.children()) {
        if (child.get() == target || find_path(*child, target)) {
            return true;
        }
    }
    return false;
}

// Ownership of the app moves into the FrameDriver; app_ is a plain pointer into it and stays valid
// while driver_ lives. Members are destroyed in reverse order, so driver_ and the app it owns go
// before worker_.
class Shell {
public:
    Shell(double width, double scale, const std::function<void(app::LumeApp&)>& setup = {},
        std::optional<app::LumeAppOptions> options = std::nullopt, double height = 900)
    {
        // Options given by a test replace quiet_options entirely, worker included. app_ is taken
        // before ownership moves into the driver.
        auto owned = std::make_unique<app::LumeApp>(options ? std::move(*options) : quiet_options(worker_));
        app_ = owned.get();
        if (setup) {
            // Setup runs before the first frame, so anything it changes is already in the first
            // build.
            setup(*app_);
        }
        driver_ = std::make_unique<orvo_ui::launch::FrameDriver>(std::move(owned), theme_at(scale), 1.0);
        // Recording invocations lets tests see which bound action a click asked for, without the
        // action being carried out.
        driver_->set_control_handler([this](Widget&, orvo_ui::control::ControlInvocation invocation) {
            invocations.push_back(std::move(invocation));
        });
        driver_->set_viewport(width, height);
        // Settling here means every test starts with a built, laid-out tree.
        settle();
    }

    void frame()
    {
        orvo_ui::scene::Scene scene;
        // Inside a void helper an ASSERT only returns from frame(); the failure is recorded and
        // the caller carries on.
        ASSERT_TRUE(driver_->frame(scene).has_value());
    }
    // Frames until a layout pass no longer asks for a rebuild.
    void settle()
    {
        // At most four frames. If a rebuild is still pending after that, settle returns anyway and
        // the test goes on with the tree as it is.
        for (int i = 0; i < 4; ++i) {
            frame();
            if (!app_->structure_dirty()) {
                return;
            }
        }
    }
    void resize(double width, double height = 900)
    {
        driver_->set_viewport(width, height);
        settle();
    }

    app::LumeApp& app() { return *app_; }
    orvo_ui::launch::FrameDriver& driver() { return *driver_; }
    bool has(std::string_view id) { return find(driver_->root(), id) != nullptr; }
    Widget& get(std::string_view id)
    {
        // On a miss this records a failure and returns the root, so callers still get a reference
        // and the test keeps running.
        Widget* found = find(driver_->root(), id);
        EXPECT_NE(found, nullptr) << "no widget " << id;
        return found ? *found : driver_->root();
    }
    void click(std::string_view id)
    {
        // Clicks the centre of the current bounds, then settles so any rebuild the click causes is
        // laid out before the next lookup.
        const orvo_ui::Point p = get(id).bounds().center();
        driver_->dispatch(orvo_ui::input::PointerMove {p});
        driver_->dispatch(orvo_ui::input::PointerPress {orvo_ui::input::PointerButton::Primary, p});
        driver_->dispatch(orvo_ui::input::PointerRelease {orvo_ui::input::PointerButton::Primary, p});
        settle();
    }
    void key(NamedKey key, bool shift = false)
    {
        driver_->dispatch(
            orvo_ui::input::KeyPress {Key::named(key), orvo_ui::input::Modifiers {.shift = shift}});
        settle();
    }
    std::string focused_id()
    {
        const Widget* focused = driver_->focused();
        // Returns an empty string when nothing is focused or the focused widget has no id.
        return focused && focused->id() ? std::string(*focused->id()) : std::string();
    }
    orvo_ui::widget::Scrollable& page_scroller()
    {
        // The first Scrollable found is taken to be the page scroller.
        auto found = of_kind(driver_->root(), "Scrollable");
        EXPECT_FALSE(found.empty());
        return *static_cast<orvo_ui::widget::Scrollable*>(found.front());
    }
    orvo_ui::widget::NavSplit& split()
    {
        auto found = of_kind(driver_->root(), "NavSplit");
        EXPECT_FALSE(found.empty());
        return *static_cast<orvo_ui::widget::NavSplit*>(found.front());
    }

    std::vector<orvo_ui::control::ControlInvocation> invocations;

private:
    // Declared first, so it is destroyed after the app the driver owns.
    std::shared_ptr<HeldWorker> worker_ = std::make_shared<HeldWorker>();
    app::LumeApp* app_ = nullptr;
    std::unique_ptr<orvo_ui::launch::FrameDriver> driver_;
};

// The compact breakpoint depends on scale: below 760 wide at 1.0 and 1.49, below 1760 at 1.5. At
// 2.0, 480 is compact with a 480-wide rail, and 481 is still compact but with rail 264. Content
// width is the whole width when compact, otherwise width minus rail, e.g. 760 - 86 = 674. A zero
// width counts as compact.
TEST(ShellMetrics, CompactnessRailWidthAndContentWidthFollowWidthAndScale)
{
    struct Case {
        float scale;
        double width;
        bool compact;
        double rail;
    };
    const Case cases[] = {
        {1.0f, 759, true, 86},
        {1.0f, 760, false, 86},
        {1.49f, 759, true, 86},
        {1.49f, 760, false, 86},
        {1.5f, 1759, true, 264},
        {1.5f, 1760, false, 264},
        {2.0f, 480, true, 480},
        {2.0f, 481, true, 264},
        {1.0f, 0, true, 86},
    };
    auto worker = std::make_shared<HeldWorker>();
    for (const Case& c : cases) {
        app::LumeApp app(quiet_options(worker));
        app.with_viewport(c.width, 900);
        app.set_scale(c.scale);
        const std::string label = fmt::format("{} wide at {}", c.width, c.scale);
        EXPECT_EQ(app.is_compact(), c.compact) << label;
        EXPECT_EQ(app.rail_width(), c.rail) << label;
        // The rail is automatic at first: shown exactly when the window is wide.
        EXPECT_EQ(app.sidebar_visible(), !c.compact) << label;
        EXPECT_EQ(app.content_width(), c.compact ? c.width : c.width - c.rail) << label;
    }
    app::LumeApp app(quiet_options(worker));
    app.with_viewport(1280, 900);
    // A NaN scale falls back to the 86-wide rail used below scale 1.5.
    app.set_scale(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(app.rail_width(), 86.0);
}

// Below scale 1.5 each rail label sits under its icon. At 1.5 the label sits beside the icon and
// the "Lume" title appears. Settings sits more than 100 units below History at every scale.
TEST(ShellRail, CollapsedBelowTheHandheldScaleExpandedAtIt)
{
    struct Case {
        float scale;
        double width;
        bool expanded;
    };
    for (const Case c : {Case {1.0f, 1280, false}, Case {1.49f, 1920, false}, Case {1.5f, 1920, true}}) {
        Shell shell(c.width, c.scale);
        ASSERT_TRUE(shell.split().rail_shown()) << c.scale;
        EXPECT_EQ(has_text(shell.get("nav_home"), "Home"), true);
        EXPECT_EQ(has_text(shell.driver().root(), "Lume"), c.expanded) << c.scale;
        for (const char* id :
            {"nav_home", "nav_trending", "nav_subs", "nav_queue", "nav_history", "nav_settings"}) {
            Widget& entry = shell.get(id);
            const auto icon = of_kind(entry, "IconWidget");
            const auto label = of_kind(entry, "Text");
            ASSERT_EQ(icon.size(), 1u) << id;
            ASSERT_EQ(label.size(), 1u) << id;
            if (c.expanded) {
                EXPECT_GE(label[0]->bounds().x0, icon[0]->bounds().x1) << id; // beside the icon
            } else {
                EXPECT_GE(label[0]->bounds().y0, icon[0]->bounds().y1) << id; // under the icon
            }
            EXPECT_TRUE(within(label[0]->bounds(), entry.bounds())) << id;
        }
        // Settings sits at the foot of the rail, under the other entries.
        EXPECT_GT(shell.get("nav_settings").bounds().y0, shell.get("nav_history").bounds().y1 + 100)
            << c.scale;
    }
}

// The compact search button appears only at scale 2.0 and up to 480 wide; at 1.0 even a 400-wide
// window keeps the full field. All three cases are compact, so the rail stays hidden. Clicking the
// compact button opens the palette.
TEST(ShellTopBar, CompactSearchOnlyAtTheHandheldScaleUpTo480)
{
    struct Case {
        float scale;
        double width;
        bool compact_search;
    };
    for (const Case c : {Case {2.0f, 480, true}, Case {2.0f, 481, false}, Case {1.0f, 400, false}}) {
        Shell shell(c.width, c.scale);
        const std::string label = fmt::format("{} wide at {}", c.width, c.scale);
        EXPECT_EQ(shell.has("compact_search"), c.compact_search) << label;
        EXPECT_EQ(shell.has("search_input"), !c.compact_search) << label;
        EXPECT_FALSE(shell.split().rail_shown()) << label; // compact: the rail waits to be asked for
        // The offline chip goes with the full search field.
        EXPECT_EQ(has_text(shell.driver().root(), "Offline"), !c.compact_search) << label;
    }
    Shell handheld(480, 2.0f);
    handheld.click("compact_search");
    EXPECT_TRUE(handheld.app().library().palette_open);
}

// connection_chip maps the library's connection label to a state and a short text. "connecting…"
// is Connecting and "offline — no live data" is Offline. The other labels listed are Failing,
// shown capitalised.
TEST(ShellTopBar, TheConnectionChipSaysWhatTheLastAnswerSaid)
{
    using State = screens::ConnectionChip::State;
    struct Case {
        std::string label;
        screens::ConnectionChip shown;
    };
    const std::vector<Case> cases {
        {"connecting…", {State::Connecting, "Connecting…"}},
        {"offline — no live data", {State::Offline, "Offline"}},
        {"unreachable", {State::Failing, "Unreachable"}},
        {"not answering", {State::Failing, "Not answering"}},
        {"rate limited", {State::Failing, "Rate limited"}},
        {"service error", {State::Failing, "Service error"}},
        {"blocked: certificate", {State::Failing, "Blocked: certificate"}},
        {"blocked: consent page", {State::Failing, "Blocked: consent page"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(screens::connection_chip(c.label), c.shown) << c.label;
    }
    // The bar shows it while the library is not live.
    Shell shell(
        1280, 1.0f, [](app::LumeApp& app) { app.library_mut().connection = "blocked: consent page"; });
    EXPECT_TRUE(has_text(shell.driver().root(), "Blocked: consent page"));
}

// Toggling while wide turns the automatic rail into Hidden. Resizes that stay wide keep the
// choice, and a zero-size pass changes nothing. Going to 700, below the 760 breakpoint, resets the
// choice to Automatic and forces a rebuild. Back at 1280, the rail shows on its own.
TEST(ShellRail, LayoutPassesDecideWhenTheRailChoiceIsForgotten)
{
    Shell shell(1280, 1.0f);
    ASSERT_TRUE(shell.split().rail_shown());
    shell.app().carry_out(UiIntent {UiIntent::ToggleSidebar {}});
    EXPECT_EQ(shell.app().rail_choice(), app::RailChoice::Hidden);
    shell.resize(1000); // still wide: the choice holds
    EXPECT_EQ(shell.app().rail_choice(), app::RailChoice::Hidden);
    shell.resize(0, 0); // a pass without a width changes nothing
    EXPECT_EQ(shell.app().rail_choice(), app::RailChoice::Hidden);
    shell.resize(1280);
    EXPECT_EQ(shell.app().rail_choice(), app::RailChoice::Hidden);
    EXPECT_FALSE(shell.split().rail_shown());
    const auto rebuilds = shell.driver().rebuilds();
    shell.resize(700); // crossing the breakpoint forgets it and rebuilds
    EXPECT_EQ(shell.app().rail_choice(), app::RailChoice::Automatic);
    EXPECT_GT(shell.driver().rebuilds(), rebuilds);
    EXPECT_FALSE(shell.split().rail_shown());
    shell.resize(1280);
    EXPECT_TRUE(shell.split().rail_shown());

    // Before the first pass the compact state is unknown: the first result keeps the choice.
    Shell fresh(1280, 1.0f, [](app::LumeApp& app) { app.carry_out(UiIntent {UiIntent::ToggleSidebar {}}); });
    EXPECT_EQ(fresh.app().rail_choice(), app::RailChoice::Shown);
    EXPECT_TRUE(fresh.split().rail_shown());
}

// The width-dependent parts of the shell follow the window on the first build and on
// every resize, also where the compact state does not change.
TEST(ShellTopBar, FormFollowsTheWindowOnTheFirstBuildAndOnResizes)
{
    // At scale 2.0, 481 and 480 are both compact, yet the search form still changes between them:
    // this follows width, not the compact state.
    Shell shell(481, 2.0f);
    EXPECT_TRUE(shell.has("search_input"));
    // A single rebuild shows the first build already used the real width.
    EXPECT_EQ(shell.driver().rebuilds(), 1u);
    shell.resize(480);
    EXPECT_TRUE(shell.has("compact_search"));
    shell.resize(1200);
    EXPECT_TRUE(shell.has("search_input"));
}

// The back button appears only once navigation has pushed home on the back stack. Clicking it
// returns home, and the button goes away.
TEST(ShellTopBar, BackButtonFollowsTheBackStack)
{
    Shell shell(1280, 1.0f);
    EXPECT_FALSE(shell.has("back_btn"));
    shell.app().navigate(model::Screen::trending());
    shell.settle();
    ASSERT_TRUE(shell.has("back_btn"));
    shell.click("back_btn");
    EXPECT_EQ(shell.app().screen(), model::Screen::home());
    EXPECT_FALSE(shell.has("back_btn"));
}

// The rail entries and the toggle are bound to the tree's navigation actions: a click hands the
// action's invocation to the platform (which carries it out: AppCommands.EveryRoute…), and the
// bindings are listed under the entries' ids.
TEST(ShellControls, RailEntriesAndToggleInvokeTheirBoundActions)
{
    // Each rail click must produce exactly one invocation carrying the control id and the resource
    // and action of navigation_binding for that route. Each id must also appear in
    // control_action_bindings.
    Shell shell(1280, 1.0f);
    const std::pair<const char*, model::Screen> entries[] = {
        {"nav_home", model::Screen::home()},
        {"nav_trending", model::Screen::trending()},
        {"nav_subs", model::Screen::subscriptions()},
        {"nav_queue", model::Screen::queue()},
        {"nav_history", model::Screen::history()},
        {"nav_settings", model::Screen::settings()},
    };
    const auto bindings = shell.app().control_action_bindings();
    // Looks a control id up in the bindings by projecting each binding's id.
    const auto listed = [&](std::string_view id) {
        return std::ranges::find(bindings, id, &orvo_ui::widget::ControlActionBinding::id) != bindings.end();
    };
    for (const auto& [id, route] : entries) {
        shell.invocations.clear();
        shell.click(id);
        const auto binding = action_tree::navigation_binding(route);
        ASSERT_TRUE(binding.has_value()) << id;
        ASSERT_EQ(shell.invocations.size(), 1u) << id;
        EXPECT_EQ(shell.invocations[0].control_id, id);
        EXPECT_EQ(shell.invocations[0].resource, binding->address.resource) << id;
        EXPECT_EQ(shell.invocations[0].action, binding->address.action) << id;
        EXPECT_TRUE(listed(id)) << id;
    }
    shell.invocations.clear();
    shell.click("nav_toggle");
    const auto toggle = action_tree::toggle_sidebar_binding();
    ASSERT_TRUE(toggle.has_value());
    ASSERT_EQ(shell.invocations.size(), 1u);
    EXPECT_EQ(shell.invocations[0].action, toggle->address.action);
    EXPECT_TRUE(listed("nav_toggle"));
    EXPECT_EQ(shell.get("nav_toggle").accessibility()->name, "Show or hide navigation");
    // The accessible name and the action title are checked against fixed texts.
    EXPECT_EQ(shell.get("nav_trending").action_title(), "Open Trending");
}

// Scroll offsets are stored per screen key. Home scrolled by 900 comes back at the same offset,
// while trending opens at 0. Each search query has its own key, so "e" starts at the top and "a"
// returns to its earlier offset.
TEST(ShellScroll, EachScreenKeyKeepsItsOwnPosition)
{
    Shell shell(1280, 1.0f, [](app::LumeApp& app) { app.with_library(long_catalogue(40)); });
    const auto scroll_by = [&](double dy) {
        // The point (700, 500) lies in the page area of a 1280×900 window, right of the 86-wide
        // rail.
        shell.driver().dispatch(orvo_ui::input::Wheel {0, dy, true, {700, 500}});
        shell.settle();
        return shell.page_scroller().offset();
    };
    const auto go = [&](model::Screen screen) {
        shell.app().navigate(std::move(screen));
        shell.settle();
        return shell.page_scroller().offset();
    };
    const double home = scroll_by(900);
    ASSERT_GT(home, 0.0);
    EXPECT_EQ(go(model::Screen::trending()), 0.0);
    EXPECT_EQ(go(model::Screen::home()), home);

    // Each query has its own position: a new one starts at the top.
    shell.app().library_mut().search_query = "a";
    go(model::Screen::search("a"));
    const double first_query = scroll_by(400);
    ASSERT_GT(first_query, 0.0);
    EXPECT_EQ(go(model::Screen::search("e")), 0.0);
    EXPECT_EQ(go(model::Screen::search("a")), first_query);
}

// Text typed into the search field lives in the app's search_cell, so it survives the rebuild that
// navigation causes.
TEST(ShellTopBar, SearchFieldKeepsItsTextAcrossRebuilds)
{
    Shell shell(1280, 1.0f);
    shell.click("search_input");
    shell.driver().dispatch(orvo_ui::input::TextCommit {"tiling"});
    shell.app().navigate(model::Screen::trending());
    shell.settle();
    auto& field = static_cast<orvo_ui::widget::TextInput&>(shell.get("search_input"));
    EXPECT_EQ(field.text(), "tiling");
    EXPECT_EQ(orvo_ui::local_state::local_state_text(shell.app().search_cell()), "tiling");
}

TEST(ShellKeyboard, TabWalksTheBarTheRailAndThePage)
{
    // The Tab order is: rail toggle, search field, rail entries top to bottom, then the page's
    // cards. Shift+Tab from the second card returns to the first.
    Shell shell(1280, 1.0f, [](app::LumeApp& app) { app.with_library(long_catalogue(24)); });
    const auto& videos = shell.app().library().videos;
    const std::vector<std::string> expected
        = {"nav_toggle", "search_input", "nav_home", "nav_trending", "nav_subs", "nav_queue", "nav_history",
            "nav_settings", "video_card_" + videos[0].id, "video_card_" + videos[1].id};
    std::vector<std::string> walked;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        shell.key(NamedKey::Tab);
        walked.push_back(shell.focused_id());
    }
    EXPECT_EQ(walked, expected);
    EXPECT_TRUE(shell.driver().focus_visible());
    shell.key(NamedKey::Tab, true);
    EXPECT_EQ(shell.focused_id(), "video_card_" + videos[0].id);

    // Backwards from the first control wraps to the last card, which is scrolled into view.
    for (int i = 0; i < 9; ++i) {
        shell.key(NamedKey::Tab, true);
    }
    EXPECT_EQ(shell.focused_id(), "video_card_" + videos.back().id);
    // The wrapped-to card must lie inside the scroller's bounds with a non-zero offset, so it was
    // scrolled into view.
    const orvo_ui::Rect view = shell.page_scroller().bounds();
    const orvo_ui::Rect card = shell.driver().focused()->bounds();
    EXPECT_GT(shell.page_scroller().offset(), 0.0);
    EXPECT_GE(card.y0, view.y0);
    EXPECT_LE(card.y1, view.y1);

    // Enter opens the focused card, and only that: no search runs on the way.
    shell.key(NamedKey::Enter);
    EXPECT_EQ(shell.app().screen(), model::Screen::watch(videos.back().id));
    // The back stack holding only home shows that Enter navigated once and ran no search first.
    EXPECT_EQ(shell.app().navigation().back_stack(), (std::vector {model::Screen::home()}));

    // With nothing focused Enter does nothing, even with text in the search field; in the
    // field it searches.
    shell.app().navigate(model::Screen::home());
    shell.settle();
    // Clearing focus leaves Enter with no target, so the text published into the search cell is
    // ignored until the field is focused.
    shell.driver().focus(nullptr);
    orvo_ui::local_state::publish_text(shell.app().search_cell(), "window");
    shell.key(NamedKey::Enter);
    EXPECT_EQ(shell.app().screen(), model::Screen::home());
    shell.driver().focus(find(shell.driver().root(), "search_input"));
    shell.key(NamedKey::Enter);
    EXPECT_EQ(shell.app().screen(), model::Screen::search("window"));
}

// While the action search is open, Tab stays inside it: nothing under the dialog is reached.
TEST(ShellKeyboard, TabStaysInsideTheOpenActionSearch)
{
    // The palette is opened in setup with "home" typed. Over 12 Tabs, with Shift on the 3rd, 6th,
    // 9th and 12th, focus must always stay below the scrim.
    Shell shell(1280, 1.0f, [](app::LumeApp& app) { app.with_palette("home"); });
    ASSERT_TRUE(shell.has("palette_input"));
    std::set<std::string> reached;
    for (int i = 0; i < 12; ++i) {
        shell.key(NamedKey::Tab, i % 3 == 2);
        // A Tab that moves the selection rebuilds the tree: look the scrim up again.
        Widget& scrim = shell.get("palette_scrim");
        const Widget* focused = shell.driver().focused();
        ASSERT_NE(focused, nullptr);
        EXPECT_NE(focused, &scrim); // the backdrop is no stop
        EXPECT_TRUE(find_path(scrim, focused)) << shell.focused_id();
        reached.insert(shell.focused_id());
    }
    EXPECT_TRUE(reached.contains("palette_input"));
}

// A stand-in yt-dlp that answers its version at once and a search only once the test lets it
// go (or after a minute), marking when the search starts and when it answers; first on PATH
// while it lives.
class SlowYtDlp {
public:
    // Writes a shell script named yt-dlp into the temporary folder. It answers --version at once
    // and exits 1 for any call without the test's search phrase. Otherwise it touches started,
    // then polls for released every 0.05 s up to 1200 times, about 60 s. Finally it prints the
    // fixture and touches answered. The folder is then put first on PATH.
    SlowYtDlp()
    {
        EXPECT_FALSE(folder_.empty());
        const auto fixture = std::filesystem::path(LUME_TEST_DATA_DIR) / "ytdlp" / "search.json";
        const auto program = folder_ / "yt-dlp";
        std::ofstream(program) << "#!/bin/sh\n"
                               << "case \"$1\" in --version) echo 2024.12.23; exit 0;; esac\n"
                               // Anything but the test's search (the live application's
                               // trending feed) fails at once.
                               << "case \"$*\" in *'tiling window manager'*) ;; *) exit 1;; esac\n"
                               << "touch '" << started().string() << "'\n"
                               << "i=0; while [ ! -e '" << released().string() << "' ] && [ $i -lt 1200 ]; do"
                               << " sleep 0.05; i=$((i+1)); done\n"
                               << "cat '" << fixture.string() << "'\n"
                               << "touch '" << answered().string() << "'\n";
        // The script must be executable to be found and run by name through PATH.
        std::filesystem::permissions(program, std::filesystem::perms(0755));
        const char* path = std::getenv("PATH");
        // An unset PATH is saved as empty and restored as empty.
        saved_path_ = path != nullptr ? path : "";
        ::setenv("PATH", (folder_.string() + ":" + saved_path_).c_str(), 1);
    }
    ~SlowYtDlp()
    {
        // Releasing first lets a script still polling finish at once instead of waiting out its
        // full minute.
        release();
        ::setenv("PATH", saved_path_.c_str(), 1);
    }
    SlowYtDlp(const SlowYtDlp&) = delete;
    SlowYtDlp& operator=(const SlowYtDlp&) = delete;

    std::filesystem::path started() const { return folder_ / "started"; }
    std::filesystem::path answered() const { return folder_ / "answered"; }
    // Lets the search answer.
    void release() const { std::ofstream {released()}; }

private:
    std::filesystem::path released() const { return folder_ / "released"; }

    // Declared before folder_, so folder_ is initialised from an existing temporary folder.
    orvo::testing::TempFolder temp_;
    std::filesystem::path folder_ = temp_.path();
    std::string saved_path_;
};

app::LumeAppOptions slow_worker_options()
{
    app::LumeAppOptions options = quiet_options(std::make_shared<HeldWorker>());
    // Replaces the held worker from quiet_options with a real fetch worker built from these
    // endpoints and backends. Invidious instances are cleared.
    options.start_fetch_worker = [] {
        model::ServiceEndpoints endpoints;
        endpoints.site = "https://site.test";
        endpoints.invidious_instances.clear();
        // The live service is a closed loopback port: its enrichment fails at once.
        skimmer::client::ClientSettings live;
        live.origins
            = {"http://127.0.0.1:9", "http://127.0.0.1:9", "http://127.0.0.1:9", "http://127.0.0.1:9"};
        auto scope = std::make_shared<backend::RequestScope>();
        api::BackendFactory backends = api::standard_backend_factory(endpoints, std::move(live), scope);
        return api::spawn_fetch_worker(
            api::FetchWorkerSetup {std::move(endpoints), std::move(backends), std::move(scope)});
    };
    return options;
}

TEST(ShellResponsiveness, FramesAndInputFlowWhileTheFetchWorkerWaitsOnYtDlp)
{
    using Clock = std::chrono::steady_clock;
    // The script must be on PATH before the app starts its services, since the worker runs
    // whatever yt-dlp PATH finds.
    SlowYtDlp ytdlp;
    // The live application: only it sends searches to the worker.
    Shell shell(
        1280, 1.0f,
        [](app::LumeApp& app) {
            app.start_services();
            app.with_library(long_catalogue(40));
        },
        slow_worker_options());
    // The search goes through the same path as a user's: text in the search cell, focus on the
    // field, then Enter.
    orvo_ui::local_state::publish_text(shell.app().search_cell(), "tiling window manager");
    shell.driver().focus(find(shell.driver().root(), "search_input"));
    shell.key(NamedKey::Enter);
    ASSERT_EQ(shell.app().screen(), model::Screen::search("tiling window manager"));

    const auto started_by = Clock::now() + std::chrono::seconds(30);
    // Frames keep running while waiting, for up to 30 s, so the app can hand the search to the
    // worker. The started file marks that the script reached its wait.
    while (!std::filesystem::exists(ytdlp.started()) && Clock::now() < started_by) {
        shell.frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(std::filesystem::exists(ytdlp.started())) << "the worker never ran the search";

    // While yt-dlp holds the search: chips toggle, the rail opens another screen, the page scrolls,
    // and no frame waits for the worker.
    Clock::duration slowest {};
    // Records the slowest single step; all steps together must stay under 4 s each while the
    // worker is blocked.
    const auto timed = [&](const auto& step) {
        const auto start = Clock::now();
        step();
        slowest = std::max(slowest, Clock::now() - start);
    };
    timed([&] { shell.click("type_chip_playlist"); });
    // The filter change shows at once although the worker is busy; the second click toggles it
    // back.
    EXPECT_NE(shell.app().library().result_types, model::ResultTypeFilter {});
    timed([&] { shell.click("type_chip_playlist"); });
    timed([&] {
        shell.app().navigate(model::Screen::trending());
        shell.settle();
    });
    for (int i = 0; i < 20; ++i) {
        timed([&] {
            shell.driver().dispatch(orvo_ui::input::Wheel {0, 40, true, {700, 500}});
            shell.frame();
        });
    }
    EXPECT_GT(shell.page_scroller().offset(), 0.0);
    // If answered is still absent, every timed step ran while the script was still holding the
    // search.
    const bool still_busy = !std::filesystem::exists(ytdlp.answered());
    EXPECT_TRUE(still_busy) << "the stand-in answered before it was let go";
    EXPECT_LT(slowest, std::chrono::seconds(4));

    // The answer still lands once yt-dlp gives it.
    ytdlp.release();
    // Release, then return to the search screen and settle for up to 60 s until the card from the
    // fixture's result appears.
    timed([&] {
        shell.app().navigate(model::Screen::search("tiling window manager"));
        shell.settle();
    });
    const auto answered_by = Clock::now() + std::chrono::seconds(60);
    while (!shell.has("video_card_Kq3vTz8LmP0") && Clock::now() < answered_by) {
        shell.settle();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(shell.has("video_card_Kq3vTz8LmP0"));
}

} // namespace
