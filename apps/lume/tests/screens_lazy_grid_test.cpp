// The video grid of a large library (Home, Trending, Subscriptions) and the long lists
// (Queue, History, the Subscriptions page's creators) build only the rows near the view, yet
// keep the page's full height, follow the scroller and the keyboard, re-plan after a resize,
// and keep the row that holds the keyboard focus wherever the view goes.
#include "app/lume_app.hpp"
#include "screens/browse.hpp"
#include "screens_test_support.hpp"
#include "widgets/lazy_grid.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace {

using namespace screens_test;
using orvo_ui::input::Key;
using orvo_ui::input::KeyPress;
using orvo_ui::input::NamedKey;

constexpr double kGap = 18.0; // between the grid's cards

model::Library library_of(std::size_t videos)
{
    model::Library library = empty_library();
    for (std::size_t i = 0; i < videos; ++i) {
        library.videos.push_back(video("v" + std::to_string(i), "Video " + std::to_string(i), "UCc"));
    }
    library.subscriptions = {"UCc"};
    library.channels.push_back(channel("UCc", "Creator"));
    return library;
}

// The application on a library in a 1280 x 900 viewport, without a window.
class HomeWindow {
public:
    explicit HomeWindow(std::size_t videos, model::Screen screen = model::Screen::home())
        : HomeWindow(library_of(videos), [&screen](app::LumeApp& app) { app.with_screen(screen); })
    { }
    // `before` runs on the application before the first frame.
    explicit HomeWindow(model::Library library, const std::function<void(app::LumeApp&)>& before = {})
    {
        app::LumeAppOptions options;
        options.owner = "test-owner";
        options.open_history = [](std::string_view) { return history_store::OwnerHistoryStore::in_memory(); };
        options.engine = app::PlayerEngine::None;
        auto app = std::make_unique<app::LumeApp>(options);
        app->with_library(std::move(library));
        app_ = app.get();
        if (before) {
            before(*app);
        }
        driver_ = std::make_unique<orvo_ui::launch::FrameDriver>(std::move(app), theme_at(1.0), 1.0);
        driver_->set_viewport(1280, 900);
        settle();
    }

    // Frames until the tree asks for no more (a rebuild after a scroll, a re-plan).
    void settle()
    {
        for (int i = 0; i < 40; ++i) {
            orvo_ui::scene::Scene scene;
            ASSERT_TRUE(driver_->frame(scene, true).has_value());
            if (!driver_->wants_animation_frame()) {
                return;
            }
        }
        FAIL() << "the view never settled";
    }
    void resize(double width, double height)
    {
        driver_->set_viewport(width, height);
        settle();
    }
    void key(NamedKey key, orvo_ui::input::Modifiers modifiers = {})
    {
        driver_->dispatch(KeyPress {Key::named(key), modifiers, false});
        settle();
    }

    // Scrolls the page by `pixels` with a touchpad over it.
    void wheel(double pixels)
    {
        driver_->dispatch(orvo_ui::input::Wheel {0.0, pixels, true, scroller().bounds().center()});
        settle();
    }

    // A click on the empty margin beside the page's centred column.
    void press_beside_page()
    {
        const orvo_ui::Point at {scroller().bounds().x0 + 4.0, scroller().bounds().center().y};
        driver_->dispatch(orvo_ui::input::PointerPress {orvo_ui::input::PointerButton::Primary, at});
        driver_->dispatch(orvo_ui::input::PointerRelease {orvo_ui::input::PointerButton::Primary, at});
        settle();
    }

    Widget& root() { return driver_->root(); }
    const Widget* focused_widget() const { return driver_->focused(); }
    orvo_ui::widget::Scrollable& scroller()
    {
        return *std::any_cast<orvo_ui::widget::Scrollable*>(of_kind(root(), "Scrollable").front()->as_any());
    }
    std::vector<Widget*> cards() { return find_prefixed(root(), "video_card_"); }
    std::optional<std::string_view> focused() const
    {
        return driver_->focused() != nullptr ? driver_->focused()->id() : std::nullopt;
    }
    void hover_page() { driver_->dispatch(orvo_ui::input::PointerMove {scroller().bounds().center()}); }

    const model::Library& library() const { return app_->library(); }

private:
    std::unique_ptr<orvo_ui::launch::FrameDriver> driver_;
    app::LumeApp* app_ = nullptr; // owned by the driver
};

// The grid's height is that of every row at the measured card height: the rows that are
// not built take exactly the room they would.
void expect_full_height(HomeWindow& window, std::size_t videos)
{
    const auto cards = window.cards();
    ASSERT_FALSE(cards.empty());
    const double card = cards.front()->bounds().height();
    std::size_t columns = 0;
    for (const Widget* each : cards) {
        EXPECT_NEAR(each->bounds().height(), card, 0.5) << "every row is as tall";
        columns += std::abs(each->bounds().y0 - cards.front()->bounds().y0) < 0.5 ? 1 : 0;
    }
    const auto rows = static_cast<double>((videos + columns - 1) / columns);
    const auto grids = of_kind(window.root(), "LazyGrid");
    ASSERT_EQ(grids.size(), 1u);
    EXPECT_NEAR(grids.front()->bounds().height(), rows * card + (rows - 1) * kGap, 1.0)
        << columns << " columns";
    EXPECT_GE(window.scroller().max_offset(),
        grids.front()->bounds().height() - window.scroller().bounds().height());
}

TEST(LazyVideoGrid, ShortGridsAreWholeLongOnesBuildTheRowsNearTheView)
{
    EXPECT_EQ(HomeWindow(screens::kWholeGridCards).cards().size(), screens::kWholeGridCards);

    HomeWindow window(1000);
    EXPECT_GT(window.cards().size(), 8u);
    EXPECT_LT(window.cards().size(), 80u);
    expect_full_height(window, 1000);

    // Narrower: fewer columns, more rows; the grid plans again.
    window.resize(820, 900);
    EXPECT_LT(window.cards().size(), 80u);
    expect_full_height(window, 1000);

    for (const auto& screen : {model::Screen::trending(), model::Screen::subscriptions()}) {
        HomeWindow other(1000, screen);
        EXPECT_LT(other.cards().size(), 80u);
        expect_full_height(other, 1000);
    }
}

TEST(LazyVideoGrid, ScrollingBuildsTheRowsThatComeIntoView)
{
    HomeWindow window(1000);
    window.hover_page();
    window.key(NamedKey::End);
    ASSERT_GT(window.scroller().offset(), 10000.0);
    Widget* last = find(window.root(), "video_card_v999");
    ASSERT_NE(last, nullptr);
    EXPECT_TRUE(within(last->bounds(), window.scroller().bounds()));
    EXPECT_EQ(find(window.root(), "video_card_v0"), nullptr);
    EXPECT_LT(window.cards().size(), 80u);
    expect_full_height(window, 1000);

    window.key(NamedKey::Home);
    Widget* first = find(window.root(), "video_card_v0");
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(overlap(first->bounds(), window.scroller().bounds()));
}

TEST(LazyVideoGrid, TabWalksOnPastTheRowsFirstBuilt)
{
    HomeWindow window(1000);
    const std::size_t first_built = window.cards().size();
    for (int i = 0; i < 40 && window.focused() != "video_card_v0"; ++i) {
        window.key(NamedKey::Tab);
    }
    ASSERT_EQ(window.focused(), "video_card_v0");
    const std::size_t steps = first_built * 3;
    for (std::size_t i = 0; i < steps; ++i) {
        window.key(NamedKey::Tab);
    }
    const std::string expected = "video_card_v" + std::to_string(steps);
    ASSERT_EQ(window.focused(), expected);
    Widget* focused = find(window.root(), expected);
    ASSERT_NE(focused, nullptr);
    EXPECT_TRUE(within(focused->bounds(), window.scroller().bounds()));

    // And back to the first card with Shift+Tab.
    for (std::size_t i = 0; i < steps; ++i) {
        window.key(NamedKey::Tab, {.shift = true});
    }
    ASSERT_EQ(window.focused(), "video_card_v0");
    EXPECT_TRUE(overlap(find(window.root(), "video_card_v0")->bounds(), window.scroller().bounds()));
}

void open_queue(app::LumeApp& app)
{
    app.with_screen(model::Screen::queue());
}

// A queue of `count` known videos.
model::Library queue_of(std::size_t count)
{
    model::Library library = library_of(count);
    for (const model::Video& each : library.videos) {
        library.queue.push_back(each.id);
    }
    return library;
}

// `count` subscribed channels, whose uploads are not loaded yet.
model::Library subscribed_to(std::size_t count)
{
    model::Library library = empty_library();
    for (std::size_t i = 0; i < count; ++i) {
        const std::string id = "UCc" + std::to_string(i);
        library.channels.push_back(channel(id, "Creator " + std::to_string(i)));
        library.subscriptions.push_back(id);
    }
    return library;
}

// A history of the library's first `count` videos (at most the history's limit are kept).
HomeWindow history_window(std::size_t count)
{
    return HomeWindow(library_of(count), [count](app::LumeApp& app) {
        app.with_screen(model::Screen::history());
        for (std::size_t i = 0; i < count; ++i) {
            app.record_history("v" + std::to_string(i));
        }
    });
}

// A long list as a page shows it: what the rows are called, how many there are, and the
// ids of its first and last rows.
struct ListCase {
    const char* name;
    std::function<HomeWindow()> open;
    std::string prefix; // the id prefix of one row each
    std::size_t count;
    std::function<std::string(const model::Library&, bool last)> row_key;
};

std::vector<ListCase> long_lists()
{
    return {
        {"queue", [] { return HomeWindow(queue_of(10'000), open_queue); }, "queue_btn_", 10'000,
            [](const model::Library& l, bool last) { return last ? l.queue.back() : l.queue.front(); }},
        {"history", [] { return history_window(model::history_limit); }, "video_row_", model::history_limit,
            [](const model::Library& l, bool last) { return last ? l.history.back() : l.history.front(); }},
        {"creators",
            [] {
                return HomeWindow(subscribed_to(10'000),
                    [](app::LumeApp& app) { app.with_screen(model::Screen::subscriptions()); });
            },
            "creator_tile_", 10'000,
            [](const model::Library& l, bool last) {
                return last ? l.subscriptions.back() : l.subscriptions.front();
            }},
    };
}

// The rows built, and how many of them show in the scroller.
std::pair<std::size_t, std::size_t> built_and_shown(HomeWindow& window, std::string_view prefix)
{
    const auto rows = find_prefixed(window.root(), prefix);
    const auto shown = std::ranges::count_if(
        rows, [&](const Widget* row) { return overlap(row->bounds(), window.scroller().bounds()); });
    return {rows.size(), static_cast<std::size_t>(shown)};
}

TEST(LazyLists, LongListsBuildAboutTheRowsInViewShortOnesAreWhole)
{
    for (const ListCase& c : long_lists()) {
        HomeWindow window = c.open();
        const auto [built, shown] = built_and_shown(window, c.prefix);
        ASSERT_GT(shown, 0u) << c.name;
        // One view's height of rows above and below the view, and no more.
        EXPECT_LE(built, 4 * shown) << c.name;
        EXPECT_LT(built, c.count) << c.name;
        // The rows not built still take their room: the page scrolls through all of them.
        const auto grids = of_kind(window.root(), "LazyGrid");
        ASSERT_FALSE(grids.empty()) << c.name;
        EXPECT_GT(window.scroller().max_offset(), static_cast<double>(c.count / built) * 900.0) << c.name;
    }
    HomeWindow short_queue(queue_of(screens::kWholeListRows), open_queue);
    EXPECT_EQ(find_prefixed(short_queue.root(), "queue_btn_").size(), screens::kWholeListRows);
    EXPECT_TRUE(of_kind(short_queue.root(), "LazyGrid").empty());
}

TEST(LazyLists, KeyboardReachesTheEndOfATenThousandRowList)
{
    for (const ListCase& c : long_lists()) {
        HomeWindow window = c.open();
        window.hover_page();
        window.key(NamedKey::End);
        const std::string last = c.prefix + c.row_key(window.library(), true);
        Widget* row = find(window.root(), last);
        ASSERT_NE(row, nullptr) << c.name;
        EXPECT_TRUE(within(row->bounds(), window.scroller().bounds())) << c.name;
        EXPECT_LE(built_and_shown(window, c.prefix).first, 4 * built_and_shown(window, c.prefix).second)
            << c.name;

        // Shift+Tab from nothing focuses the page's last control, the last row's; once more,
        // and focus walks back up the list.
        window.key(NamedKey::Tab, {.shift = true});
        ASSERT_NE(window.focused(), std::nullopt) << c.name;
        EXPECT_EQ(*window.focused(), last) << c.name;

        window.key(NamedKey::Home);
        const std::string first = c.prefix + c.row_key(window.library(), false);
        ASSERT_NE(find(window.root(), first), nullptr) << c.name;
        EXPECT_TRUE(overlap(find(window.root(), first)->bounds(), window.scroller().bounds())) << c.name;
    }
}

TEST(LazyLists, AFocusedRowScrolledFarAwayKeepsTheFocus)
{
    HomeWindow window(queue_of(10'000), open_queue);
    for (int i = 0; i < 40 && window.focused() != "video_row_v0"; ++i) {
        window.key(NamedKey::Tab);
    }
    ASSERT_EQ(window.focused(), "video_row_v0");
    const Widget* row = find(window.root(), "video_row_v0");
    const double pitch = find(window.root(), "video_row_v1")->bounds().y0 - row->bounds().y0;

    // Far down with the touchpad and with the End key: the row is no longer near the view,
    // yet it is built, in its place, and still holds the focus.
    for (const auto move :
        {+[](HomeWindow& w) { w.wheel(200'000.0); }, +[](HomeWindow& w) { w.key(NamedKey::End); }}) {
        window.hover_page();
        move(window);
        Widget* kept = find(window.root(), "video_row_v0");
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(window.focused_widget(), kept);
        EXPECT_TRUE(kept->has_focus());
        EXPECT_FALSE(overlap(kept->bounds(), window.scroller().bounds()));
        const Widget* next = find(window.root(), "video_row_v1");
        ASSERT_NE(next, nullptr) << "the row after the focused one is built too";
        EXPECT_NEAR(next->bounds().y0 - kept->bounds().y0, pitch, 0.5);
        EXPECT_LT(find_prefixed(window.root(), "queue_btn_").size(), 80u);
    }

    // Tab walks on from the focused row, not from the rows in view, and brings it back.
    window.key(NamedKey::Tab);
    EXPECT_EQ(window.focused(), "queue_btn_v0");
    window.key(NamedKey::Tab);
    ASSERT_EQ(window.focused(), "video_row_v1");
    EXPECT_TRUE(within(find(window.root(), "video_row_v1")->bounds(), window.scroller().bounds()));

    // Once a click beside the list takes the focus away, the row is let go.
    window.press_beside_page();
    EXPECT_EQ(window.focused(), std::nullopt);
    window.key(NamedKey::End);
    EXPECT_EQ(find(window.root(), "video_row_v1"), nullptr);
}

} // namespace
