// Where the keyboard focus goes when something that took it closes (the question, the
// palette, the rail over a compact window) and after a move to another page, key by key
// through the frame driver and the real view tree.

#include "app_test_support.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using model::Screen;
using orvo_ui::input::Key;
using orvo_ui::input::Modifiers;
using orvo_ui::input::NamedKey;

void press(app_test::AppHarness& harness, NamedKey key, Modifiers modifiers = {})
{
    harness.press(Key::named(key), modifiers);
}

// Whether the widget with the id lies inside the page's column (not the top bar or the rail).
bool on_the_page(app_test::AppHarness& harness, const std::optional<std::string>& id)
{
    if (!id) {
        return false;
    }
    auto* page = harness.find("page");
    auto* widget = harness.find(*id);
    if (page == nullptr || widget == nullptr) {
        return false;
    }
    const auto inner = widget->bounds();
    const auto outer = page->bounds();
    return inner.x0 >= outer.x0 && inner.y0 >= outer.y0 && inner.x1 <= outer.x1 && inner.y1 <= outer.y1;
}

model::Library cat_library()
{
    model::Library library = app_test::empty_library();
    for (int i = 0; i < 5; ++i) {
        auto video = app_test::video("v" + std::to_string(i), "UCc");
        video.title = "Cat video " + std::to_string(i);
        library.videos.push_back(std::move(video));
    }
    return library;
}

// The history page of two watched videos, its Clear history button reached with Tab.
class FocusAroundTheQuestion : public ::testing::Test {
protected:
    FocusAroundTheQuestion()
        : harness_(1280, 800, [](app::LumeApp& app) {
            app.with_library(sample::catalogue());
            app.with_screen(Screen::history());
            app.record_history("vid_dark_matter");
            app.record_history("vid_teapot");
        })
    {
        harness_.frame();
    }

    void ask()
    {
        ASSERT_TRUE(harness_.tab_to("history_clear"));
        press(harness_, NamedKey::Enter);
        ASSERT_TRUE(harness_.app().confirmation().has_value());
        ASSERT_EQ(harness_.focused(), "confirm_cancel");
    }

    app_test::AppHarness harness_;
};

TEST_F(FocusAroundTheQuestion, SayingNoGivesTheFocusBackToTheButtonThatAsked)
{
    for (const NamedKey answer : {NamedKey::Escape, NamedKey::Enter}) {
        SCOPED_TRACE(answer == NamedKey::Escape ? "Escape" : "Enter on Cancel");
        ask();
        press(harness_, answer);
        EXPECT_FALSE(harness_.app().confirmation().has_value());
        EXPECT_EQ(harness_.focused(), "history_clear");
        EXPECT_TRUE(harness_.driver().focus_visible());
    }
    // The pointer's Cancel too.
    ask();
    harness_.click("confirm_cancel");
    EXPECT_EQ(harness_.focused(), "history_clear");
}

TEST_F(FocusAroundTheQuestion, ClearingStartsTheKeyboardOnThePage)
{
    ask();
    press(harness_, NamedKey::Tab);
    ASSERT_EQ(harness_.focused(), "confirm_accept");
    press(harness_, NamedKey::Enter);
    ASSERT_TRUE(harness_.app().library().history.empty());
    // The button is gone with what it cleared: nothing has the focus, and Tab goes on from
    // the page (to its notice's button), never from the top of the window.
    EXPECT_EQ(harness_.focused(), std::nullopt);
    press(harness_, NamedKey::Tab);
    EXPECT_EQ(harness_.focused(), "notice_dismiss_0");
    EXPECT_TRUE(on_the_page(harness_, harness_.focused()));
    // And Shift+Tab from the page's start goes back to what comes before it, the rail.
    harness_.app().library_mut().notices.clear();
    harness_.intent(widgets::UiIntent {widgets::UiIntent::Navigate {Screen::trending()}});
    harness_.frame();
    press(harness_, NamedKey::Tab, {.shift = true});
    EXPECT_EQ(harness_.focused(), "nav_settings");
}

TEST(FocusAfterNavigation, TheKeyboardStartsOnTheNewPage)
{
    app_test::AppHarness harness(1280, 800, [](app::LumeApp& app) { app.with_library(sample::catalogue()); });
    harness.frame();
    ASSERT_TRUE(harness.tab_to("nav_trending"));
    press(harness, NamedKey::Enter);
    ASSERT_EQ(harness.app().screen(), Screen::trending());
    EXPECT_EQ(harness.focused(), std::nullopt);
    press(harness, NamedKey::Tab);
    EXPECT_TRUE(on_the_page(harness, harness.focused())) << harness.focused().value_or("nothing");

    // Back with Alt+Left: the same.
    press(harness, NamedKey::ArrowLeft, {.alt = true});
    ASSERT_EQ(harness.app().screen(), Screen::home());
    EXPECT_EQ(harness.focused(), std::nullopt);
    press(harness, NamedKey::Tab);
    EXPECT_TRUE(on_the_page(harness, harness.focused())) << harness.focused().value_or("nothing");

    // Typing a search keeps the search field.
    harness.click("search_input");
    harness.type("teapot");
    press(harness, NamedKey::Enter);
    ASSERT_EQ(harness.app().screen().kind, Screen::Kind::Search);
    EXPECT_EQ(harness.focused(), "search_input");
}

TEST(FocusAroundThePalette, ClosingGivesTheFocusBackAndOpeningAResultStartsOnItsPage)
{
    app_test::AppHarness harness(1280, 800, [](app::LumeApp& app) { app.with_library(cat_library()); });
    harness.frame();
    ASSERT_TRUE(harness.tab_to("nav_history"));
    for (const bool by_escape : {true, false}) {
        harness.press(Key::character("k"), {.ctrl = true});
        ASSERT_EQ(harness.focused(), "palette_input");
        if (by_escape) {
            press(harness, NamedKey::Escape);
        } else {
            harness.press(Key::character("k"), {.ctrl = true});
        }
        EXPECT_FALSE(harness.app().library().palette_open);
        EXPECT_EQ(harness.focused(), "nav_history");
    }

    harness.press(Key::character("k"), {.ctrl = true});
    harness.type("cat");
    press(harness, NamedKey::Enter);
    ASSERT_EQ(harness.app().screen(), Screen::watch("v0"));
    EXPECT_EQ(harness.focused(), std::nullopt);
    press(harness, NamedKey::Tab);
    EXPECT_TRUE(on_the_page(harness, harness.focused())) << harness.focused().value_or("nothing");
}

// Lap after lap, Tab goes round the input and every row; Shift+Tab the other way.
TEST(FocusAroundThePalette, TabGoesRoundEveryRowOnEveryLap)
{
    app_test::AppHarness harness(1280, 800, [](app::LumeApp& app) { app.with_library(cat_library()); });
    harness.frame();
    harness.press(Key::character("k"), {.ctrl = true});
    harness.type("cat");
    const std::vector<std::string> lap {
        "palette_row_0", "palette_row_1", "palette_row_2", "palette_row_3", "palette_row_4", "palette_input"};
    for (int round = 0; round < 3; ++round) {
        for (const auto& id : lap) {
            press(harness, NamedKey::Tab);
            EXPECT_EQ(harness.focused(), id) << "lap " << round;
        }
    }
    for (int round = 0; round < 2; ++round) {
        for (auto it = lap.rbegin() + 1; it != lap.rend(); ++it) {
            press(harness, NamedKey::Tab, {.shift = true});
            EXPECT_EQ(harness.focused(), *it) << "lap back " << round;
        }
        press(harness, NamedKey::Tab, {.shift = true});
        EXPECT_EQ(harness.focused(), "palette_input") << "lap back " << round;
    }
}

TEST(FocusAroundTheRail, HidingTheRailOverACompactWindowGivesTheFocusBackToItsButton)
{
    app_test::AppHarness harness(600, 800);
    harness.frame();
    ASSERT_FALSE(harness.app().sidebar_visible());
    ASSERT_TRUE(harness.tab_to("nav_toggle"));
    press(harness, NamedKey::Enter);
    ASSERT_TRUE(harness.app().sidebar_visible());
    ASSERT_TRUE(harness.tab_to("nav_trending"));
    press(harness, NamedKey::Escape);
    EXPECT_FALSE(harness.app().sidebar_visible());
    EXPECT_EQ(harness.focused(), "nav_toggle");

    // Choosing a page from the rail hides it and starts on that page instead.
    press(harness, NamedKey::Enter);
    ASSERT_TRUE(harness.tab_to("nav_trending"));
    press(harness, NamedKey::Enter);
    EXPECT_EQ(harness.app().screen(), Screen::trending());
    EXPECT_FALSE(harness.app().sidebar_visible());
    EXPECT_EQ(harness.focused(), std::nullopt);
    press(harness, NamedKey::Tab);
    EXPECT_TRUE(on_the_page(harness, harness.focused())) << harness.focused().value_or("nothing");
}

} // namespace
