#include "orvo/ui/launch/frame_driver.hpp"
#include "widgets/flex.hpp"
#include "widgets/intent_queue.hpp"
#include "widgets/switch.hpp"

#include <gtest/gtest.h>

namespace {

namespace input = orvo_ui::input;
namespace launch = orvo_ui::launch;
namespace scene = orvo_ui::scene;
namespace theme = orvo_ui::theme;
namespace widget = orvo_ui::widget;
using orvo_ui::Point;
using orvo_ui::Rect;
using widgets::UiIntent;
using widgets::Flex;
using widgets::Switch;

const UiIntent kAutoplay {UiIntent::ChangeSetting {model::SettingFlag::Autoplay}};

// A row of a 100-wide box and a switch, in a 300 x 100 viewport.
struct SwitchFixture : ::testing::Test {
    void SetUp() override
    {
        auto row = Flex::row()
                       .with_width(widgets::SizeSpec::full())
                       .with_child(Flex::row().with_width(widgets::SizeSpec::length(100)))
                       .with_child(
                           Switch(kAutoplay, queue, false).with_id("switch_autoplay").with_label("Autoplay"));
        driver = std::make_unique<launch::FrameDriver>(
            std::make_unique<Flex>(std::move(row)), theme::Theme::dark(), 1.0);
        driver->set_viewport(300, 100);
        scene::Scene scene;
        ASSERT_TRUE(*driver->frame(scene));
        toggle = static_cast<Switch*>(driver->root().children()[1].get());
    }
    void move(Point p) { driver->dispatch(input::PointerMove {p}); }
    void press(Point p) { driver->dispatch(input::PointerPress {input::PointerButton::Primary, p}); }
    void release(Point p) { driver->dispatch(input::PointerRelease {input::PointerButton::Primary, p}); }

    widgets::IntentQueue queue = widgets::new_intent_queue();
    std::unique_ptr<launch::FrameDriver> driver;
    Switch* toggle = nullptr;
};

TEST_F(SwitchFixture, EveryReleaseOverItPushesTheIntentAndTheStateWaitsForTheApplication)
{
    EXPECT_EQ(toggle->bounds(), Rect::from_size(100, 37, 46, 26));
    const Point on_switch = toggle->bounds().center();
    move(on_switch);
    press(on_switch);
    release(on_switch);
    press(on_switch);
    release(on_switch);
    EXPECT_EQ(widgets::take_intents(queue), (std::vector {kAutoplay, kAutoplay}));
    EXPECT_FALSE(toggle->on());
    EXPECT_EQ(driver->focused(), toggle); // the release names the switch as its target

    // No press is tracked: a press elsewhere and a release over the switch still toggles.
    press({10, 10});
    move(on_switch);
    release(on_switch);
    EXPECT_EQ(widgets::take_intents(queue).size(), 1u);
    // Other buttons do nothing.
    driver->dispatch(input::PointerRelease {input::PointerButton::Secondary, on_switch});
    EXPECT_TRUE(widgets::take_intents(queue).empty());
}

TEST_F(SwitchFixture, AReleaseAlreadyHandledDoesNothing)
{
    move(toggle->bounds().center());
    widget::EventContext ctx {driver->tree(), driver->text(), 1.0, true};
    toggle->handle_event(
        input::PointerRelease {input::PointerButton::Primary, toggle->bounds().center()}, ctx, {});
    EXPECT_TRUE(widgets::take_intents(queue).empty());
    EXPECT_FALSE(ctx.target);
}

TEST_F(SwitchFixture, LayoutNeverMarksItForRedrawButHoverAndFocusDo)
{
    toggle->mark_drawn();
    driver->set_viewport(500, 200); // the switch moves
    scene::Scene scene;
    (void)driver->frame(scene);
    EXPECT_EQ(toggle->bounds().y0, 87.0);
    EXPECT_FALSE(toggle->needs_redraw());
    move(toggle->bounds().center());
    EXPECT_TRUE(toggle->needs_redraw());
    EXPECT_EQ(driver->cursor(), widget::CursorShape::Pointer);
    toggle->mark_drawn();
    toggle->set_focus(true);
    EXPECT_TRUE(toggle->needs_redraw());
    toggle->mark_drawn();
    toggle->set_focus(true);
    EXPECT_FALSE(toggle->needs_redraw());
}

TEST_F(SwitchFixture, AccessibilityActionsAndNode)
{
    EXPECT_TRUE(toggle->perform_action(widget::AccessAction::Click));
    EXPECT_TRUE(toggle->perform_action(widget::AccessAction::Toggle));
    EXPECT_FALSE(toggle->perform_action(widget::AccessAction::Focus));
    EXPECT_FALSE(toggle->perform_action(widget::KeyAction {}));
    EXPECT_EQ(widgets::take_intents(queue).size(), 2u);
    const auto node = toggle->accessibility();
    ASSERT_TRUE(node);
    EXPECT_EQ(node->role, widget::Role::Switch);
    EXPECT_EQ(node->name, "Autoplay");
    EXPECT_EQ(node->toggled, false);
    EXPECT_EQ(toggle->id(), "switch_autoplay");
    EXPECT_TRUE(Switch(kAutoplay, queue, true).is_layout_dirty()); // not laid out yet
    EXPECT_FALSE(toggle->is_layout_dirty());
}

} // namespace
