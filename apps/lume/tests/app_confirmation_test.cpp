// Removing many things at once asks first: the question, its answers by pointer and
// keyboard, and what each answer leaves.

#include "app_test_support.hpp"

#include <gtest/gtest.h>

namespace {

using model::Screen;
using orvo_ui::input::Key;
using orvo_ui::input::NamedKey;
using widgets::UiIntent;

// A history page with two watched videos, the Clear history button pressed.
class ClearHistoryQuestion : public ::testing::Test {
protected:
    ClearHistoryQuestion()
        : harness_(1280, 800, [](app::LumeApp& app) {
            app.with_library(sample::catalogue());
            app.with_screen(Screen::history());
            app.record_history("vid_dark_matter");
            app.record_history("vid_teapot");
        })
    {
        harness_.frame();
        watched_ = app().library().history.items();
        harness_.click("history_clear");
    }

    app::LumeApp& app() { return harness_.app(); }
    app_test::AppHarness harness_;
    std::vector<std::string> watched_;
};

TEST_F(ClearHistoryQuestion, TheButtonAsksAndChangesNothingYet)
{
    ASSERT_EQ(watched_.size(), 2U);
    ASSERT_TRUE(app().confirmation().has_value());
    EXPECT_EQ(app().confirmation()->confirm_label, "Clear history");
    EXPECT_NE(harness_.find("confirm_scrim"), nullptr);
    EXPECT_EQ(app().library().history, watched_);
    // The safe answer holds the focus.
    EXPECT_EQ(harness_.focused(), "confirm_cancel");
}

TEST_F(ClearHistoryQuestion, EveryWayOfSayingNoKeepsTheHistory)
{
    struct Case {
        const char* name;
        std::function<void(app_test::AppHarness&)> answer;
    };
    const Case cases[] = {
        {"Cancel clicked", [](app_test::AppHarness& h) { h.click("confirm_cancel"); }},
        {"Escape", [](app_test::AppHarness& h) { h.press(Key::named(NamedKey::Escape)); }},
        {"Enter on the focused Cancel",
            [](app_test::AppHarness& h) { h.press(Key::named(NamedKey::Enter)); }},
        {"the dark area clicked",
            [](app_test::AppHarness& h) {
                const orvo_ui::Point corner {4.0, 4.0};
                h.dispatch(orvo_ui::input::PointerPress {orvo_ui::input::PointerButton::Primary, corner});
                h.dispatch(orvo_ui::input::PointerRelease {orvo_ui::input::PointerButton::Primary, corner});
                h.frame();
            }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!app().confirmation()) {
            harness_.click("history_clear");
        }
        ASSERT_TRUE(app().confirmation().has_value());
        c.answer(harness_);
        EXPECT_FALSE(app().confirmation().has_value());
        EXPECT_EQ(harness_.find("confirm_scrim"), nullptr);
        EXPECT_EQ(app().library().history, watched_);
        EXPECT_EQ(app().screen(), Screen::history()); // Escape answered, it did not go back
    }
}

// The question's card is not its dark surround: a click on the card's own surface, beside its
// texts and buttons, answers nothing, and both answers still work afterwards.
TEST_F(ClearHistoryQuestion, AClickOnTheCardAnswersNothing)
{
    auto* card = harness_.find("confirm_card");
    ASSERT_NE(card, nullptr);
    const orvo_ui::Point padding {card->bounds().x0 + 6.0, card->bounds().y0 + 6.0};
    harness_.dispatch(orvo_ui::input::PointerMove {padding});
    harness_.dispatch(orvo_ui::input::PointerPress {orvo_ui::input::PointerButton::Primary, padding});
    harness_.dispatch(orvo_ui::input::PointerRelease {orvo_ui::input::PointerButton::Primary, padding});
    harness_.frame();
    ASSERT_TRUE(app().confirmation().has_value());
    EXPECT_NE(harness_.find("confirm_scrim"), nullptr);
    EXPECT_EQ(app().library().history, watched_);
    harness_.click("confirm_accept");
    EXPECT_TRUE(app().library().history.empty());
}

TEST_F(ClearHistoryQuestion, ConfirmingClearsAndSaysSo)
{
    harness_.press(Key::named(NamedKey::Tab));
    EXPECT_EQ(harness_.focused(), "confirm_accept");
    harness_.press(Key::named(NamedKey::Tab));
    EXPECT_EQ(harness_.focused(), "confirm_cancel"); // the keyboard stays in the dialog
    harness_.click("confirm_accept");
    EXPECT_FALSE(app().confirmation().has_value());
    EXPECT_TRUE(app().library().history.empty());
    ASSERT_FALSE(app().library().notices.empty());
    EXPECT_EQ(app().library().notices.front(), "Watch history cleared for this profile");
}

TEST_F(ClearHistoryQuestion, ShortcutsWaitForTheAnswer)
{
    harness_.press(Key::character("k"), orvo_ui::input::Modifiers {.ctrl = true});
    harness_.press(Key::named(NamedKey::ArrowLeft), orvo_ui::input::Modifiers {.alt = true});
    EXPECT_FALSE(app().library().palette_open);
    EXPECT_TRUE(app().confirmation().has_value());
    EXPECT_EQ(app().screen(), Screen::history());
}

// An empty history has nothing to lose: clearing it asks nothing.
TEST(ClearHistory, AnEmptyHistoryIsClearedWithoutAQuestion)
{
    app_test::AppHarness harness(1280, 800, [](app::LumeApp& app) { app.with_library(sample::catalogue()); });
    harness.frame();
    harness.intent(UiIntent {UiIntent::ClearHistory {}});
    EXPECT_FALSE(harness.app().confirmation().has_value());
}

} // namespace
