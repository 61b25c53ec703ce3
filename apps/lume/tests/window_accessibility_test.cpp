// The window as assistive technology reads it (its node) and drives it (the widgets'
// accessibility actions, carried out between input events), through the frame driver and the
// real view tree.

#include "app_test_support.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using model::Screen;
using orvo_ui::widget::AccessAction;
using widgets::UiIntent;

TEST(WindowAccessibility, WindowNode_NamesThePageAndDescribesTheCatalogue)
{
    app_test::AppHarness harness(1280, 800, [](app::LumeApp& app) {
        app.with_library(sample::catalogue());
        app.with_screen(Screen::trending());
    });
    harness.frame();
    auto node = harness.app().accessibility();
    ASSERT_TRUE(node.has_value());
    EXPECT_EQ(node->role, orvo_ui::widget::Role::Window);
    EXPECT_EQ(node->name, "Lume — Trending");
    EXPECT_EQ(node->description, "Privacy-respecting video client; offline");

    harness.intent(UiIntent {UiIntent::Navigate {Screen::search("modular synth")}});
    harness.frame();
    node = harness.app().accessibility();
    EXPECT_EQ(node->name, "Lume — Search results for modular synth");
}

TEST(WindowAccessibility, AnActionOfAssistiveTechnologyIsCarriedOutByTheNextFrame)
{
    app_test::AppHarness harness(1280, 800, [](app::LumeApp& app) { app.with_library(sample::catalogue()); });
    harness.frame();
    harness.intent(UiIntent {UiIntent::Navigate {Screen::trending()}});
    harness.frame();
    auto* back = harness.find("back_btn");
    ASSERT_NE(back, nullptr);
    // No input event follows the action: the frame alone must carry out its intent.
    EXPECT_TRUE(back->perform_action(AccessAction::Click));
    harness.frame();
    EXPECT_EQ(harness.app().screen(), Screen::home());
    EXPECT_EQ(harness.app().accessibility()->name, "Lume — Home");
}

} // namespace
