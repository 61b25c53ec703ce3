// The video grid of a large library (Home, Trending, Subscriptions) builds only the rows
// near the view, yet keeps the page's full height, follows the scroller and the keyboard,
// and re-plans after a resize.
#include "app/lume_app.hpp"
#include "screens/browse.hpp"
#include "screens_test_support.hpp"
#include "widgets/lazy_grid.hpp"

#include <gtest/gtest.h>

#include <cmath>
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

class HomeWindow {
public:
    explicit HomeWindow(std::size_t videos, model::Screen screen = model::Screen::home())
    {
        app::LumeAppOptions options;
        options.owner = "test-owner";
        options.open_history = [](std::string_view) { return history_store::OwnerHistoryStore::in_memory(); };
        options.engine = app::PlayerEngine::None;
        auto app = std::make_unique<app::LumeApp>(options);
        app->with_library(library_of(videos)).with_screen(std::move(screen));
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

    Widget& root() { return driver_->root(); }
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

private:
    std::unique_ptr<orvo_ui::launch::FrameDriver> driver_;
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

} // namespace
