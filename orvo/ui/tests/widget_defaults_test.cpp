/*
 * Checks the answers the widget base gives by default, using Probe as a configurable leaf or
 * container. Trees are built with add_new, which returns a reference to the stored child, so
 * changing that child afterwards changes what the parent reports. The tests call widgets directly
 * with no frame driver. They cover how a container folds its children's answers (any, first match,
 * earliest), how key-action ids are parsed, how culling and hit tests treat rectangle edges, and
 * how a root turns an operation answer into an outcome.
 */
#include "orvo/ui/widget/frame_context.hpp"
#include "widget_probe.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace orvo_ui;
using probe::Probe;
using std::chrono::nanoseconds;
using std::chrono::seconds;

// A fresh Probe starts dirty and has no wake deadline. collect_damage appends the whole box on
// each call, so two calls leave {box, box}.
TEST(WidgetDefaults, LeafNeedsRedrawAndLayoutAndReportsItsBoundsAsDamageEveryTime)
{
    Probe w;
    w.box = Rect {1, 2, 3, 4};
    EXPECT_TRUE(w.needs_redraw());
    EXPECT_TRUE(w.is_layout_dirty());
    EXPECT_TRUE(w.layout_needs_measure());
    EXPECT_FALSE(w.next_wake_deadline());
    std::vector<Rect> damage;
    w.collect_damage(damage);
    // mark_drawn does not stop the damage report: the second collect_damage appends the same box
    // again.
    w.mark_drawn();
    w.collect_damage(damage);
    EXPECT_EQ(damage, (std::vector<Rect> {w.box, w.box}));

    // A leaf that says its layout is clean needs no measuring.
    w.layout_dirty = false;
    EXPECT_FALSE(w.layout_needs_measure());
}

// The children are clean for layout but still want a redraw, so the parent reports the same.
// Making one child dirty turns both layout answers back to true, so one dirty child is enough.
TEST(WidgetDefaults, ContainerCombinesChildrenAnswers)
{
    Probe parent;
    auto& a = parent.add_new(Probe {});
    auto& b = parent.add_new(Probe {});
    a.layout_dirty = false;
    b.layout_dirty = false;
    // Children with their own answers decide: a clean leaf still needs a redraw.
    EXPECT_TRUE(parent.needs_redraw());
    EXPECT_FALSE(parent.is_layout_dirty());
    EXPECT_FALSE(parent.layout_needs_measure());
    b.layout_dirty = true;
    EXPECT_TRUE(parent.is_layout_dirty());
    EXPECT_TRUE(parent.layout_needs_measure());
}

// animation_asks counts the queries a Probe received. It is 0 while the first child answers true,
// which shows the walk stops there, and 1 once every child has answered false.
TEST(WidgetDefaults, AnimationFrameStopsAtTheFirstChildThatNeedsOne)
{
    Probe parent;
    auto& first = parent.add_new(Probe {});
    auto& second = parent.add_new(Probe {});
    first.animation = true;
    EXPECT_TRUE(parent.needs_animation_frame());
    EXPECT_EQ(second.animation_asks, 0);
    first.animation = false;
    second.animation = false;
    EXPECT_FALSE(parent.needs_animation_frame());
    EXPECT_EQ(second.animation_asks, 1);
}

// All three deadlines fall within a second of the 100 s base: 700 ns, 300 ns and 1 s later.
// Picking base + 300 ns therefore needs the nanosecond part to be compared. Children without a
// deadline are skipped, and a parent whose only child has none reports none.
TEST(WidgetDefaults, EarliestDeadlineComparesNanosecondsWithinTheSameSecond)
{
    const widget::Deadline base {seconds(100)};
    Probe parent;
    parent.add_new(Probe {}); // no deadline: skipped
    parent.add_new(Probe {}).deadline = base + nanoseconds(700);
    parent.add_new(Probe {}).deadline = base + nanoseconds(300);
    parent.add_new(Probe {}).deadline = base + seconds(1);
    EXPECT_EQ(parent.next_wake_deadline(), base + nanoseconds(300));
    Probe empty;
    empty.add_new(Probe {});
    EXPECT_FALSE(empty.next_wake_deadline());
}

// lookalike is a separate default Probe that is never added to the tree, so matching must be by
// address. The root is not counted among its own descendants.
TEST(WidgetDefaults, RevealDescendantMatchesTheObjectNotAnEqualOne)
{
    Probe root;
    auto& middle = root.add_new(Probe {});
    auto& deep = middle.add_new(Probe {});
    const Probe lookalike;
    EXPECT_TRUE(root.reveal_descendant(&middle));
    EXPECT_TRUE(root.reveal_descendant(&deep));
    EXPECT_FALSE(root.reveal_descendant(&lookalike));
    EXPECT_FALSE(root.reveal_descendant(&root));
}

// The expected id shape is prefix, a kind of press or release, then slash-separated modifiers with
// exactly one key last. Each case uses a fresh Probe, so the recorded action count is 1 only for
// an id that reached perform_action.
TEST(WidgetDefaults, KeyActionIdentifiers)
{
    struct Case {
        const char* id;
        bool reaches_perform_action;
    };
    const Case cases[] = {
        {"orvo.key-action:press", false}, // no ':' after the prefix
        {"orvo.key-action:", false},
        {"other:press:Enter", false},
        {"orvo.key-action:hold:Enter", false}, // unknown kind
        {"orvo.key-action:press:NoSuchKey", false},
        {"orvo.key-action:press:Control/Shift", false}, // no key
        {"orvo.key-action:press:Enter/k", false}, // two keys
        {"orvo.key-action:press:Enter", true},
        {"orvo.key-action:release:Control/Shift/k", true},
        {"orvo.key-action:press:é", true},
    };
    for (const auto& c : cases) {
        Probe w;
        const bool answer = w.perform_action_by_id(c.id);
        EXPECT_EQ(answer, c.reaches_perform_action) << c.id;
        EXPECT_EQ(w.actions.size(), c.reaches_perform_action ? 1u : 0u) << c.id;
    }
    Probe w;
    // One full parse: Release with ctrl and shift but not alt, and the character key "k".
    ASSERT_TRUE(w.perform_action_by_id("orvo.key-action:release:Control/Shift/k"));
    const auto& key = std::get<widget::KeyAction>(w.actions.at(0));
    EXPECT_EQ(key.kind, widget::KeyAction::Kind::Release);
    EXPECT_TRUE(key.modifiers.ctrl && key.modifiers.shift && !key.modifiers.alt);
    EXPECT_EQ(key.key, input::Key::character("k"));
    // With the default perform_action the answer is always false.
    struct Plain : Probe {
        // Plain calls Widget's own perform_action instead of Probe's, which records the action.
        bool perform_action(const widget::Action& action) override { return Widget::perform_action(action); }
    } plain;
    EXPECT_FALSE(plain.perform_action_by_id("orvo.key-action:press:Enter"));
}

// The widget box is 0..10 on both axes. A visible rect that only touches its right or bottom edge
// shares no area and is culled. The 9.5..20 rect overlaps by half a pixel and is drawn. An empty
// presence has no visible rect, and the widget is drawn.
TEST(WidgetDefaults, DrawWithPresenceCullsOnlyWhatSharesNoArea)
{
    theme::Theme theme = theme::Theme::dark();
    text::TextRenderer text;
    state::State state;
    struct Case {
        std::optional<Rect> visible;
        bool drawn;
    };
    const Case cases[] = {
        {std::nullopt, true},
        {Rect {10, 0, 20, 10}, false}, // touches the right edge only
        {Rect {0, 10, 10, 20}, false}, // touches the bottom edge only
        {Rect {9.5, 9.5, 20, 20}, true},
    };
    for (const auto& c : cases) {
        const auto presence
            = c.visible ? presence::PresenceCtx::with_visible(*c.visible) : presence::PresenceCtx::empty();
        widget::FrameContext ctx {theme, text, presence, state};
        Probe w;
        w.box = Rect {0, 0, 10, 10};
        scene::Scene scene;
        w.draw_with_presence(scene, ctx);
        EXPECT_EQ(w.draws, c.drawn ? 1 : 0);
    }
}

// A default answer gives NotHandled, and handled with no result gives Handled. Any result, whether
// an error or a value, gives Result whatever the handled flag says, and the outcome carries that
// same result.
TEST(ApplicationRootOperations, TheAnswerBecomesOneOfThreeOutcomes)
{
    using Kind = widget::OperationOutcome::Kind;
    const widget::OperationRecord op {"test.op", orvo::json::Value(std::int64_t {1})};
    const struct {
        widget::OperationAnswer answer;
        Kind kind;
    } cases[] = {
        {{}, Kind::NotHandled},
        {{std::nullopt, true}, Kind::Handled},
        {{widget::OperationResult(std::unexpected(std::string("bad"))), false}, Kind::Result},
        {{widget::OperationResult(orvo::json::Value(std::int64_t {2})), true}, Kind::Result},
    };
    for (const auto& c : cases) {
        probe::RootProbe root;
        root.answer = c.answer;
        const auto outcome = root.operation_outcome(1, op);
        EXPECT_EQ(outcome.kind, c.kind);
        EXPECT_EQ(outcome.result.has_value(), c.kind == Kind::Result);
        if (outcome.result) {
            EXPECT_EQ(*outcome.result, *c.answer.result);
        }
    }
}

// b's invocation is pushed first, but a's is taken first, so invocations follow child order. A
// third take finds none.
TEST(WidgetDefaults, ControlsAndBindingsWalkTheChildren)
{
    Probe root;
    auto& a = root.add_new(Probe {});
    auto& b = root.add_new(Probe {});
    b.invocations.push_back({"b", "lume.video:x", "queue", "{}"});
    a.invocations.push_back({"a", "lume.video:y", "like", "{}"});
    EXPECT_EQ(root.take_control_invocation()->control_id, "a");
    EXPECT_EQ(root.take_control_invocation()->control_id, "b");
    EXPECT_FALSE(root.take_control_invocation());

    // The Switch maps to "toggle" and the Button to "activate". The binding id comes from the
    // Button's accessible name "Play".
    b.access = widget::AccessNode {.role = widget::Role::Button, .name = "Play"};
    a.access = widget::AccessNode {.role = widget::Role::Switch, .name = "Autoplay"};
    const auto bindings = root.control_action_bindings();
    ASSERT_EQ(bindings.size(), 2u);
    EXPECT_EQ(bindings[0].action, "toggle");
    EXPECT_EQ(bindings[1].action, "activate");
    EXPECT_EQ(bindings[1].id, "Play");
    EXPECT_FALSE(root.has_action_control_bindings());
}

// Hit testing is half-open: points at x 0 and x 9.9 are inside the 0..10 box, while x 10 and y 10
// are outside. Without an action_title there is never a hit.
TEST(WidgetDefaults, ActionTitleAtIncludesTopLeftEdgesOnly)
{
    struct Titled : Probe {
        std::optional<std::string_view> action_title() const override { return "Open"; }
    } w;
    w.box = Rect {0, 0, 10, 10};
    EXPECT_TRUE(w.action_title_at({0, 0}));
    EXPECT_EQ(w.action_title_at({9.9, 5})->second, "Open");
    EXPECT_FALSE(w.action_title_at({10, 5}));
    EXPECT_FALSE(w.action_title_at({5, 10}));
    Probe untitled;
    untitled.box = w.box;
    EXPECT_FALSE(untitled.action_title_at({5, 5}));
}

} // namespace
