// Where the keyboard focus goes when something that took it closes (the question, the
// palette, the rail over a compact window) and after a move to another page, key by key
// through the frame driver and the real view tree.

#include "app_test_support.hpp"
#include "screens_test_support.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using model::Screen;
using orvo_ui::input::Key;
using orvo_ui::input::Modifiers;
using orvo_ui::input::NamedKey;

// Wraps a named key so the tests can write a plain key press; the default `Modifiers {}` means no
// modifier is held.
void press(app_test::AppHarness& harness, NamedKey key, Modifiers modifiers = {})
{
    harness.press(Key::named(key), modifiers);
}

// Whether the widget with the id lies inside the page's column (not the top bar or the rail).
bool on_the_page(app_test::AppHarness& harness, const std::optional<std::string>& id)
{
    // An empty id (nothing focused) is never on the page, so an expectation over `focused()` fails
    // when the focus has gone nowhere.
    if (!id) {
        return false;
    }
    // Both widgets are looked up by id in the laid-out tree; if either is missing, the answer is
    // false rather than a crash.
    auto* page = harness.find("page");
    auto* widget = harness.find(*id);
    if (page == nullptr || widget == nullptr) {
        return false;
    }
    const auto inner = widget->bounds();
    const auto outer = page->bounds();
    // The widget's box must lie wholly inside the page's box, edges included; a widget that only
    // overlaps the column's edge counts as off the page.
    return inner.x0 >= outer.x0 && inner.y0 >= outer.y0 && inner.x1 <= outer.x1 && inner.y1 <= outer.y1;
}

model::Library cat_library()
{
    // Five videos, v0 to v4, on the channel "UCc", each titled "Cat video N", so a search for
    // "cat" matches all five and the palette shows rows 0 to 4.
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
    // A 1280×800 window whose set-up lambda loads the sample catalogue, shows the history screen
    // and records two watches, so the Clear history button is there to reach.
    FocusAroundTheQuestion()
        : harness_(1280, 800, [](app::LumeApp& app) {
            app.with_library(sample::catalogue());
            app.with_screen(Screen::history());
            app.record_history("vid_dark_matter");
            app.record_history("vid_teapot");
        })
    {
        // One frame lays out the view tree before any test calls `tab_to` or `find`.
        harness_.frame();
    }

    // Opens the question from Clear history and checks that it starts with the focus on Cancel,
    // the answer every test here builds on.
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
    // Escape and Enter on the focused Cancel must both close the question; each lap asks again
    // from the button the previous lap gave the focus back to.
    for (const NamedKey answer : {NamedKey::Escape, NamedKey::Enter}) {
        SCOPED_TRACE(answer == NamedKey::Escape ? "Escape" : "Enter on Cancel");
        ask();
        press(harness_, answer);
        EXPECT_FALSE(harness_.app().confirmation().has_value());
        EXPECT_EQ(harness_.focused(), "history_clear");
        // A keyboard answer leaves the focus ring shown on the restored button.
        EXPECT_TRUE(harness_.driver().focus_visible());
    }
    // The pointer's Cancel too.
    ask();
    // The pointer's answer is checked for where the focus lands only, not for whether the ring
    // shows.
    harness_.click("confirm_cancel");
    EXPECT_EQ(harness_.focused(), "history_clear");
}

TEST_F(FocusAroundTheQuestion, ClearingStartsTheKeyboardOnThePage)
{
    ask();
    // One Tab from Cancel lands on Accept, so Cancel comes first in the question's tab order.
    press(harness_, NamedKey::Tab);
    ASSERT_EQ(harness_.focused(), "confirm_accept");
    press(harness_, NamedKey::Enter);
    // The test stops here if Accept did not clear the history, since the focus checks below assume
    // the button is gone.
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
    // A frame after the intent lays out the new page before the key arrives.
    harness_.frame();
    press(harness_, NamedKey::Tab, {.shift = true});
    EXPECT_EQ(harness_.focused(), "nav_settings");
}

TEST(FocusAfterNavigation, TheKeyboardStartsOnTheNewPage)
{
    // No screen is set, so the app opens on home, as the return to `Screen::home()` below
    // confirms.
    app_test::AppHarness harness(1280, 800, [](app::LumeApp& app) { app.with_library(sample::catalogue()); });
    harness.frame();
    ASSERT_TRUE(harness.tab_to("nav_trending"));
    press(harness, NamedKey::Enter);
    ASSERT_EQ(harness.app().screen(), Screen::trending());
    // Moving to a page clears the focus rather than leaving it on the rail button that was
    // pressed.
    EXPECT_EQ(harness.focused(), std::nullopt);
    press(harness, NamedKey::Tab);
    // `value_or("nothing")` puts the focused id, or the word nothing, into the failure message.
    EXPECT_TRUE(on_the_page(harness, harness.focused())) << harness.focused().value_or("nothing");

    // Back with Alt+Left: the same.
    press(harness, NamedKey::ArrowLeft, {.alt = true});
    // Alt+Left goes back to the screen before, home here.
    ASSERT_EQ(harness.app().screen(), Screen::home());
    EXPECT_EQ(harness.focused(), std::nullopt);
    press(harness, NamedKey::Tab);
    EXPECT_TRUE(on_the_page(harness, harness.focused())) << harness.focused().value_or("nothing");

    // Typing a search keeps the search field.
    harness.click("search_input");
    // The characters go to `search_input`, which the click has focused; unlike other moves to a
    // page, Enter keeps that focus on the Search screen.
    harness.type("teapot");
    press(harness, NamedKey::Enter);
    ASSERT_EQ(harness.app().screen().kind, Screen::Kind::Search);
    EXPECT_EQ(harness.focused(), "search_input");
}

TEST(FocusAroundThePalette, ClosingGivesTheFocusBackAndOpeningAResultStartsOnItsPage)
{
    app_test::AppHarness harness(1280, 800, [](app::LumeApp& app) { app.with_library(cat_library()); });
    harness.frame();
    // The focus is put on `nav_history` first so there is a known place for it to come back to.
    ASSERT_TRUE(harness.tab_to("nav_history"));
    // Ctrl+K both opens the palette and, pressed again, closes it; either way of closing must give
    // the focus back to `nav_history`.
    for (const bool by_escape : {true, false}) {
        harness.press(Key::character("k"), {.ctrl = true});
        // Opening the palette moves the focus into its input.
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
    // "cat" matches every video of `cat_library`; Enter opens the first result, v0, on its watch
    // page.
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
    // The order Tab should follow from the input: the five rows, then back round to the input.
    const std::vector<std::string> lap {
        "palette_row_0", "palette_row_1", "palette_row_2", "palette_row_3", "palette_row_4", "palette_input"};
    // Three laps check that the wrap from the last row to the input holds on every lap, not only
    // the first.
    for (int round = 0; round < 3; ++round) {
        for (const auto& id : lap) {
            press(harness, NamedKey::Tab);
            EXPECT_EQ(harness.focused(), id) << "lap " << round;
        }
    }
    for (int round = 0; round < 2; ++round) {
        // Focus starts on `palette_input`; `rbegin() + 1` skips it, so the walk expects row 4, 3,
        // 2, 1, 0, and the Shift+Tab after the inner loop wraps from row 0 to the input.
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
    // A width of 600 is compact, so the rail starts hidden; no set-up lambda is given.
    app_test::AppHarness harness(600, 800);
    harness.frame();
    ASSERT_FALSE(harness.app().sidebar_visible());
    ASSERT_TRUE(harness.tab_to("nav_toggle"));
    press(harness, NamedKey::Enter);
    ASSERT_TRUE(harness.app().sidebar_visible());
    ASSERT_TRUE(harness.tab_to("nav_trending"));
    // Escape with the focus inside the shown rail hides it and sends the focus to the toggle that
    // opened it.
    press(harness, NamedKey::Escape);
    EXPECT_FALSE(harness.app().sidebar_visible());
    EXPECT_EQ(harness.focused(), "nav_toggle");

    // Choosing a page from the rail hides it and starts on that page instead.
    press(harness, NamedKey::Enter);
    // The Enter before this line pressed `nav_toggle`, which still had the focus, so the rail is
    // shown again.
    ASSERT_TRUE(harness.tab_to("nav_trending"));
    press(harness, NamedKey::Enter);
    EXPECT_EQ(harness.app().screen(), Screen::trending());
    EXPECT_FALSE(harness.app().sidebar_visible());
    // Choosing a page from the rail hides the rail and leaves nothing focused.
    EXPECT_EQ(harness.focused(), std::nullopt);
    press(harness, NamedKey::Tab);
    EXPECT_TRUE(on_the_page(harness, harness.focused())) << harness.focused().value_or("nothing");
}

} // namespace

namespace {

// The ids of the widgets with the prefix, in tree order.
std::vector<std::string> ids_with_prefix(app_test::AppHarness& harness, std::string_view prefix)
{
    // Every widget `find_prefixed` returns is taken to have an id, since `id()` is dereferenced
    // without a check.
    std::vector<std::string> ids;
    for (const auto* widget : screens_test::find_prefixed(harness.driver().root(), prefix)) {
        ids.emplace_back(*widget->id());
    }
    return ids;
}

// When the focused control goes, the keyboard goes on beside it: never from the menu toggle at
// the top of the window, whose Enter would hide the rail.
TEST(FocusWhenTheControlGoes, RemovingAQueuedVideoMovesTheFocusToTheNextRowsButton)
{
    app_test::AppHarness harness(1280, 800, [](app::LumeApp& app) {
        app.with_library(cat_library());
        app.with_screen(Screen::queue());
    });
    // Four videos, v0 to v3, are queued before the first frame, so the queue page draws buttons
    // `queue_btn_v0` to `queue_btn_v3`.
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(harness.app().change_library(actions::LumeAction::AddToQueue {"v" + std::to_string(i)}));
    }
    harness.frame();
    ASSERT_TRUE(harness.tab_to("queue_btn_v1"));
    press(harness, NamedKey::Enter);

    ASSERT_FALSE(harness.app().library().is_queued("v1"));
    EXPECT_EQ(harness.focused(), "queue_btn_v2");
    EXPECT_TRUE(harness.driver().focus_visible());
    // The last row's button gone, the one before it takes the focus.
    ASSERT_TRUE(harness.tab_to("queue_btn_v3"));
    press(harness, NamedKey::Enter);
    EXPECT_EQ(harness.focused(), "queue_btn_v2");
    // Shift+Tab from there must stay inside the page column rather than reach the top bar.
    press(harness, NamedKey::Tab, {.shift = true});
    EXPECT_TRUE(on_the_page(harness, harness.focused())) << harness.focused().value_or("nothing");
}

TEST(FocusWhenTheControlGoes, DismissingANoticeMovesTheFocusToTheNextNoticeThenThePage)
{
    app_test::AppHarness harness(1280, 800, [](app::LumeApp& app) { app.with_library(cat_library()); });
    // Notice buttons are numbered by position, so once the first notice is dismissed, the second
    // one's button becomes `notice_dismiss_0`.
    harness.app().library_mut().push_notice("The first thing happened");
    harness.app().library_mut().push_notice("The second thing happened");
    harness.frame();
    ASSERT_TRUE(harness.tab_to("notice_dismiss_0"));
    press(harness, NamedKey::Enter);
    ASSERT_EQ(harness.app().library().notices.size(), 1U);
    EXPECT_EQ(harness.focused(), "notice_dismiss_0") << "the other notice's button";
    press(harness, NamedKey::Enter);
    ASSERT_TRUE(harness.app().library().notices.empty());
    // With the last notice gone nothing is focused, and Tab must then start inside the page.
    EXPECT_EQ(harness.focused(), std::nullopt);
    press(harness, NamedKey::Tab);
    EXPECT_TRUE(on_the_page(harness, harness.focused())) << harness.focused().value_or("nothing");
}

TEST(FocusWhenTheControlGoes, TheInlineRevokeQuestionTakesTheFocusOnKeepAndClosesOnEscape)
{
    app_test::AppHarness harness(1280, 800, [](app::LumeApp& app) {
        // The sample device-sync handle brings at least one paired peer, whose revoke button the
        // settings screen shows.
        app.with_device_sync(device_sync::DeviceSyncHandle::sample());
        app.with_screen(Screen::settings());
    });
    harness.frame();
    const auto revokes = ids_with_prefix(harness, "grayjay_revoke_");
    ASSERT_FALSE(revokes.empty());
    const std::string revoke = revokes.front();
    // The peer's id is what follows the prefix; it builds the ids of that peer's inline question
    // and Keep button.
    const std::string peer = revoke.substr(std::string_view("grayjay_revoke_").size());
    // Escape and Enter on Keep must each close the inline question and give the focus back to the
    // revoke button; each lap opens the question again.
    for (const NamedKey answer : {NamedKey::Escape, NamedKey::Enter}) {
        SCOPED_TRACE(answer == NamedKey::Escape ? "Escape" : "Enter on Keep");
        ASSERT_TRUE(harness.tab_to(revoke));
        press(harness, NamedKey::Enter);
        ASSERT_NE(harness.find("grayjay_confirm_revoke_" + peer), nullptr);
        EXPECT_EQ(harness.focused(), "grayjay_keep_" + peer) << "the safe answer";
        EXPECT_TRUE(harness.driver().focus_visible());
        press(harness, answer);
        EXPECT_EQ(harness.find("grayjay_confirm_revoke_" + peer), nullptr) << "the question closed";
        // Escape must close only the inline question and not also leave the settings screen.
        EXPECT_EQ(harness.app().screen(), Screen::settings()) << "Escape closed the question alone";
        EXPECT_EQ(harness.focused(), revoke);
    }
}

TEST(FocusWhenTheControlGoes, ChoosingThePageShownFromTheCompactRailStartsOnThePage)
{
    // The same compact window, but this time the rail chooses `nav_home`, the page already shown.
    app_test::AppHarness harness(600, 800);
    harness.frame();
    ASSERT_TRUE(harness.tab_to("nav_toggle"));
    press(harness, NamedKey::Enter);
    ASSERT_TRUE(harness.app().sidebar_visible());
    ASSERT_TRUE(harness.tab_to("nav_home"));
    press(harness, NamedKey::Enter);
    EXPECT_EQ(harness.app().screen(), Screen::home());
    EXPECT_FALSE(harness.app().sidebar_visible());
    press(harness, NamedKey::Tab);
    EXPECT_TRUE(on_the_page(harness, harness.focused())) << harness.focused().value_or("nothing");
    // The Tab into the page must not bring the rail back.
    EXPECT_FALSE(harness.app().sidebar_visible());
}

// A click on the question's card (its text, its padding) keeps the question; only a click
// beside the card cancels it.
TEST_F(FocusAroundTheQuestion, AClickInsideTheCardKeepsTheQuestion)
{
    ask();
    auto* card = harness_.find("confirm_card");
    ASSERT_NE(card, nullptr);
    const auto box = card->bounds();
    // Two points inside the card: its middle, and 4 pixels in from its top-left corner; each gets
    // a move, a press, a release and a frame.
    for (const orvo_ui::Point inside : {box.center(), orvo_ui::Point {box.x0 + 4, box.y0 + 4}}) {
        // The pointer move comes first so the hover is at the point before the press.
        harness_.dispatch(orvo_ui::input::PointerMove {inside});
        harness_.dispatch(orvo_ui::input::PointerPress {orvo_ui::input::PointerButton::Primary, inside});
        harness_.dispatch(orvo_ui::input::PointerRelease {orvo_ui::input::PointerButton::Primary, inside});
        harness_.frame();
        EXPECT_TRUE(harness_.app().confirmation().has_value());
    }
    // Halving the card's top-left corner gives a point between the window's origin and the card;
    // for a card at (400, 300) it is (200, 150).
    const orvo_ui::Point beside {box.x0 / 2, box.y0 / 2};
    harness_.dispatch(orvo_ui::input::PointerPress {orvo_ui::input::PointerButton::Primary, beside});
    harness_.dispatch(orvo_ui::input::PointerRelease {orvo_ui::input::PointerButton::Primary, beside});
    harness_.frame();
    EXPECT_FALSE(harness_.app().confirmation().has_value());
    // Cancelling by a click beside the card must not carry out the clear, so the history still
    // holds its two watches.
    EXPECT_FALSE(harness_.app().library().history.empty());
}

} // namespace
