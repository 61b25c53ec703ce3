/*
 * Tests a switch widget through the frame driver, which owns the layout and routes pointer, key
 * and accessibility input to it. The fixture lays out a fixed 100-wide box and the switch side by
 * side in a 300 x 100 viewport and runs one frame, so the switch has bounds before any test reads
 * them. The tests then send events and check three things: the intents the switch pushes onto the
 * shared queue, the driver's focus and cursor, and the switch's own redraw and layout flags. A
 * click never flips the switch's own state; it only queues the intent.
 */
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
using widgets::Flex;
using widgets::Switch;
using widgets::UiIntent;

// The intent every click or accessibility toggle must push; tests compare what take_intents
// returns with it by value.
const UiIntent kAutoplay {UiIntent::ChangeSetting {model::SettingFlag::Autoplay}};

// A row of a 100-wide box and a switch, in a 300 x 100 viewport.
struct SwitchFixture : ::testing::Test {
    void SetUp() override
    {
        // The switch is the row's second child, after the 100-wide box. Its expected rectangle, x
        // 100, y 37, 46 by 26, is centred vertically in the 100-high viewport: (100 - 26) / 2 =
        // 37.
        auto row = Flex::row()
                       .with_width(widgets::SizeSpec::full())
                       .with_child(Flex::row().with_width(widgets::SizeSpec::length(100)))
                       .with_child(
                           Switch(kAutoplay, queue, false).with_id("switch_autoplay").with_label("Autoplay"));
        // The driver takes ownership of the row, so the switch lives in the driver's tree for as
        // long as the fixture does.
        driver = std::make_unique<launch::FrameDriver>(
            std::make_unique<Flex>(std::move(row)), theme::Theme::dark(), 1.0);
        driver->set_viewport(300, 100);
        scene::Scene scene;
        // Without this first frame nothing is laid out and the switch's bounds would not yet hold
        // their tested values.
        ASSERT_TRUE(*driver->frame(scene));
        // Index 1 is the switch only because the box was added first; the static_cast relies on
        // that child order.
        toggle = static_cast<Switch*>(driver->root().children()[1].get());
    }
    // Every helper goes through the driver, as the window does, and the press and release helpers
    // always use the primary button.
    void move(Point p) { driver->dispatch(input::PointerMove {p}); }
    void press(Point p) { driver->dispatch(input::PointerPress {input::PointerButton::Primary, p}); }
    void release(Point p) { driver->dispatch(input::PointerRelease {input::PointerButton::Primary, p}); }

    // Both the switch and the tests hold this queue. Each test checks take_intents after its own
    // steps, and the loop cases expect one or zero intents per case, so a take leaves nothing for
    // the next one.
    widgets::IntentQueue queue = widgets::new_intent_queue();
    std::unique_ptr<launch::FrameDriver> driver;
    // Borrowed from the driver's tree and set in SetUp; it is not owned here.
    Switch* toggle = nullptr;
};

TEST_F(SwitchFixture, EveryClickOnItPushesTheIntentAndTheStateWaitsForTheApplication)
{
    EXPECT_EQ(toggle->bounds(), Rect::from_size(100, 37, 46, 26));
    const Point on_switch = toggle->bounds().center();
    move(on_switch);
    press(on_switch);
    release(on_switch);
    press(on_switch);
    release(on_switch);
    EXPECT_EQ(widgets::take_intents(queue), (std::vector {kAutoplay, kAutoplay}));
    // After two clicks the switch still reports false, because it only queues the intent and does
    // not change its own state.
    EXPECT_FALSE(toggle->on());
    EXPECT_EQ(driver->focused(), toggle); // the release names the switch as its target
    // Other buttons do nothing.
    driver->dispatch(input::PointerPress {input::PointerButton::Secondary, on_switch});
    driver->dispatch(input::PointerRelease {input::PointerButton::Secondary, on_switch});
    EXPECT_TRUE(widgets::take_intents(queue).empty());
}

// Only a press and a release both on the switch flip it, whatever the pointer crossed.
TEST_F(SwitchFixture, APressAndReleaseMustBothFallOnIt)
{
    const Point on_switch = toggle->bounds().center();
    const Point elsewhere {10, 10};
    // One unit in from the far corner, so it is still on the switch: with bounds 100..146 by
    // 37..63 it is (145, 62).
    const Point edge {toggle->bounds().x1 - 1.0, toggle->bounds().y1 - 1.0};
    struct Case {
        const char* name;
        Point press_at;
        Point release_at;
        bool flips;
    };
    const Case cases[] = {
        {"dragged onto it", elsewhere, on_switch, false},
        {"dragged off it", on_switch, elsewhere, false},
        {"moved within it", on_switch, edge, true},
    };
    // Each case moves the pointer before pressing and before releasing, and drains the queue, so
    // one case leaves no intent for the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        move(c.press_at);
        press(c.press_at);
        move(c.release_at);
        release(c.release_at);
        EXPECT_EQ(widgets::take_intents(queue).size(), c.flips ? 1u : 0u);
    }
    // A release with no press before it (the press went to another window) does nothing.
    move(on_switch);
    release(on_switch);
    EXPECT_TRUE(widgets::take_intents(queue).empty());
}

// A clicked switch shows no focus ring; one reached with Tab shows the driver's ring.
TEST_F(SwitchFixture, TheFocusRingMarksKeyboardFocusOnly)
{
    // Counts the stroked paths 2.0 or more wide in a fresh frame. The test compares the counts
    // with the unfocused baseline, not with a fixed number.
    const auto ring_strokes = [&] {
        scene::Scene scene;
        EXPECT_TRUE(driver->frame(scene, true).has_value());
        std::size_t strokes = 0;
        for (const auto& command : scene.commands()) {
            if (const auto* stroke = std::get_if<scene::StrokePath>(&command)) {
                strokes += stroke->width >= 2.0 ? 1 : 0;
            }
        }
        return strokes;
    };
    const std::size_t unfocused = ring_strokes();
    const Point on_switch = toggle->bounds().center();
    move(on_switch);
    press(on_switch);
    release(on_switch);
    // The click gives the switch focus, yet the frame draws no more wide strokes than before.
    ASSERT_EQ(driver->focused(), toggle);
    EXPECT_EQ(ring_strokes(), unfocused);
    // After Tab the switch still has focus, now reached by keyboard, and the frame must draw more
    // wide strokes than the baseline.
    driver->dispatch(input::KeyPress {input::Key::named(input::NamedKey::Tab), {}, false});
    ASSERT_EQ(driver->focused(), toggle);
    EXPECT_GT(ring_strokes(), unfocused);
}

TEST_F(SwitchFixture, AReleaseAlreadyHandledDoesNothing)
{
    move(toggle->bounds().center());
    // handle_event is called directly, bypassing the driver, with a context whose last field is
    // true. The switch must then queue nothing and leave ctx.target empty.
    widget::EventContext ctx {driver->tree(), driver->text(), 1.0, true};
    toggle->handle_event(
        input::PointerRelease {input::PointerButton::Primary, toggle->bounds().center()}, ctx, {});
    EXPECT_TRUE(widgets::take_intents(queue).empty());
    EXPECT_FALSE(ctx.target);
}

TEST_F(SwitchFixture, LayoutNeverMarksItForRedrawButHoverAndFocusDo)
{
    toggle->mark_drawn();
    // With a 200-high viewport the switch is re-centred at y (200 - 26) / 2 = 87, which the next
    // check confirms.
    driver->set_viewport(500, 200); // the switch moves
    scene::Scene scene;
    (void)driver->frame(scene);
    EXPECT_EQ(toggle->bounds().y0, 87.0);
    // Being moved by layout must not mark the switch for redraw.
    EXPECT_FALSE(toggle->needs_redraw());
    move(toggle->bounds().center());
    // Hover marks it for redraw and makes the driver show the pointer cursor.
    EXPECT_TRUE(toggle->needs_redraw());
    EXPECT_EQ(driver->cursor(), widget::CursorShape::Pointer);
    toggle->mark_drawn();
    toggle->set_focus(true);
    EXPECT_TRUE(toggle->needs_redraw());
    toggle->mark_drawn();
    // Setting focus to the value it already has must not mark it for redraw again.
    toggle->set_focus(true);
    EXPECT_FALSE(toggle->needs_redraw());
}

TEST_F(SwitchFixture, AccessibilityActionsAndNode)
{
    // Click and Toggle each queue the intent, for a total of 2; Focus and an empty KeyAction
    // return false and queue nothing.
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
    // A freshly built switch is layout-dirty, while the fixture's switch was laid out by SetUp's
    // frame.
    EXPECT_TRUE(Switch(kAutoplay, queue, true).is_layout_dirty()); // not laid out yet
    EXPECT_FALSE(toggle->is_layout_dirty());
}

} // namespace
