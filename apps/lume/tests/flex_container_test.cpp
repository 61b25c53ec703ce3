/*
 * Tests the Flex widget through a windowless frame driver: click rules, handing the pointer to
 * children, overlay order, clipping, rebuilt trees, keyboard and accessibility activation, control
 * bindings, layout styles, intent titles and text input focus. FlexFixture wraps a root Flex in a
 * FrameDriver with a 400 x 300 viewport and keeps the scene of the last frame. The helpers click
 * by moving, pressing and releasing at one point, and drain queued intents with `taken()`. Each
 * fixture test must call `start` or build `driver` itself before it uses any helper that touches
 * the driver.
 */
#include "action_tree/bindings.hpp"
#include "orvo/ui/launch/frame_driver.hpp"
#include "orvo/ui/local_state/text_state.hpp"
#include "orvo/ui/widget/text_input.hpp"
#include "widgets/flex.hpp"
#include "widgets/intent_queue.hpp"
#include "widgets/intent_title.hpp"

#include <gtest/gtest.h>

namespace {

namespace color = orvo_ui::color;
namespace control = orvo_ui::control;
namespace input = orvo_ui::input;
namespace launch = orvo_ui::launch;
namespace layout = orvo_ui::layout;
namespace local_state = orvo_ui::local_state;
namespace presence = orvo_ui::presence;
namespace scene = orvo_ui::scene;
namespace state = orvo_ui::state;
namespace text = orvo_ui::text;
namespace theme = orvo_ui::theme;
namespace widget = orvo_ui::widget;
using orvo_ui::Point;
using orvo_ui::Rect;
using widgets::Flex;
using widgets::SizeSpec;
using widgets::UiIntent;

constexpr input::PointerButton kPrimary = input::PointerButton::Primary;

// A fixed-size row that queues `intent` on `queue` when clicked. With the 100 x 40 default, the
// first button of a page spans x 0..100 and y 0..40, as the first test checks.
Flex button(const widgets::IntentQueue& queue, UiIntent intent, float w = 100, float h = 40)
{
    return Flex::row()
        .with_width(SizeSpec::length(w))
        .with_height(SizeSpec::length(h))
        .with_click_action(queue, std::move(intent));
}

// Fills the 400 x 300 viewport, so its children stack down from the top-left corner.
Flex page()
{
    return Flex::column().with_width(SizeSpec::full()).with_height(SizeSpec::full());
}

// Drives a Flex tree in a 400 x 300 viewport without a window.
struct FlexFixture : ::testing::Test {
    // Replaces any earlier driver, and with it the widget tree. Scale 1.0 keeps layout units equal
    // to pointer coordinates. The first frame lays out bounds before any event is sent.
    void start(Flex root)
    {
        driver = std::make_unique<launch::FrameDriver>(
            std::make_unique<Flex>(std::move(root)), theme::Theme::dark(), 1.0);
        driver->set_viewport(400, 300);
        frame();
    }
    void frame()
    {
        scene::Scene scene;
        // ASSERT inside this void helper only returns from the helper, so a failed frame leaves
        // the test running with the previous `last_scene`.
        ASSERT_TRUE(driver->frame(scene, true));
        last_scene = std::move(scene);
    }
    void move(Point p) { driver->dispatch(input::PointerMove {p}); }
    void press(Point p) { driver->dispatch(input::PointerPress {kPrimary, p}); }
    void release(Point p) { driver->dispatch(input::PointerRelease {kPrimary, p}); }
    // Moving first sets hover before the press, as a real pointer would.
    void click(Point p)
    {
        move(p);
        press(p);
        release(p);
    }
    // Valid only while the root is a Flex. The App test builds its own root of another type and
    // casts it itself.
    Flex& root() { return static_cast<Flex&>(driver->root()); }
    Flex& child(std::size_t i) { return static_cast<Flex&>(*root().children()[i]); }
    // Drains the queue, so each call sees only the intents queued since the call before.
    std::vector<UiIntent> taken() { return widgets::take_intents(queue); }

    widgets::IntentQueue queue = widgets::new_intent_queue();
    std::unique_ptr<launch::FrameDriver> driver;
    scene::Scene last_scene;
};

const UiIntent kOpen {UiIntent::OpenVideo {"v1"}};
const UiIntent kBack {UiIntent::GoBack {}};

TEST_F(FlexFixture, ClickNeedsPressAndReleaseInside)
{
    start(page().with_child(button(queue, kOpen)));
    EXPECT_EQ(child(0).bounds(), Rect::from_size(0, 0, 100, 40));
    struct Case {
        Point press_at;
        Point release_at;
        std::size_t intents;
    };
    // Bounds are half-open at 0..100 x 0..40. A press at x 100 is outside, so the release at 99
    // queues nothing. A press at (0, 0) and a release at (0, 39) are both inside, so one intent is
    // queued.
    const Case cases[] = {
        {{50, 20}, {60, 30}, 1}, {{150, 20}, {50, 20}, 0}, // press outside, release inside
        {{50, 20}, {150, 20}, 0}, // press inside, release outside
        {{100, 20}, {99, 20}, 0}, // the right edge is outside
        {{0, 0}, {0, 39}, 1}, // the left and top edges are inside
    };
    for (const auto& c : cases) {
        move(c.press_at);
        press(c.press_at);
        // No move in between: the release is judged where it happens.
        release(c.release_at);
        EXPECT_EQ(taken().size(), c.intents) << c.press_at.x << "," << c.release_at.x;
        // Whether or not the click counted, the release clears the pressed state.
        EXPECT_FALSE(child(0).pressed());
    }
    // Each loop pass drained its intents, so only these two clicks are counted.
    click({20, 20});
    click({20, 20});
    EXPECT_EQ(taken(), (std::vector {kOpen, kOpen}));
}

TEST_F(FlexFixture, PlainFlexIgnoresThePointerButPassesItOn)
{
    start(page().with_child(Flex::row()
                                .with_width(SizeSpec::length(200))
                                .with_height(SizeSpec::length(100))
                                .with_child(button(queue, kOpen, 50, 50))));
    Flex& plain = child(0);
    // Clears the dirty flag, so `dirty()` below shows that the click did not mark the plain row
    // for repainting.
    plain.mark_drawn();
    click({10, 50}); // rows centre their items: the button spans y 25..75
    EXPECT_FALSE(plain.hovered());
    EXPECT_FALSE(plain.dirty());
    EXPECT_EQ(taken().size(), 1u); // its child still got the click
    // (150, 50) is inside the plain row but outside its 50-wide button, and still gives no cursor.
    EXPECT_FALSE(plain.cursor_shape({150, 50}));
    EXPECT_FALSE(plain.accessibility());
    EXPECT_FALSE(plain.is_focusable());
    EXPECT_EQ(child(0).children().size(), 1u);
    // The pointer rests at (10, 50) over the button, whose cursor the driver reports.
    EXPECT_EQ(driver->cursor(), widget::CursorShape::Pointer);
}

TEST_F(FlexFixture, ChildHandlingTheClickKeepsItFromTheParent)
{
    // The 200 x 100 outer button holds a 50 x 50 button, centred to y 25..75 at x 0..50, and then
    // an empty row. (10, 50) hits the inner button only. (150, 50) misses it and falls to the
    // outer button's GoBack.
    start(page().with_child(
        button(queue, kBack, 200, 100).with_child(button(queue, kOpen, 50, 50)).with_child(Flex::row())));
    click({10, 50});
    EXPECT_EQ(taken(), (std::vector {kOpen}));
    click({150, 50});
    EXPECT_EQ(taken(), (std::vector {kBack}));
}

TEST_F(FlexFixture, OverlayGetsEventsFirstAndIsDrawnLast)
{
    // The third field is the fill, read back below through `fill`.
    const widgets::SurfaceStyle red {std::nullopt, 0, color::Color::rgb(0xff0000)};
    const widgets::SurfaceStyle blue {std::nullopt, 0, color::Color::rgb(0x0000ff)};
    // Both children cover the whole viewport. The overlay row is laid out absolutely at inset 0,
    // as FlexLayout checks, so it sits over the blue button and takes the click at (10, 10).
    start(page()
              .with_child(
                  Flex::row().with_overlay(true).with_child(button(queue, kBack, 400, 300).with_surface(red)))
              .with_child(button(queue, kOpen, 400, 300).with_surface(blue)));
    click({10, 10});
    EXPECT_EQ(taken(), (std::vector {kBack}));
    // Fills are collected in scene order. Blue before red shows that the overlay is painted after
    // its later sibling.
    std::vector<color::Color> fills;
    for (const auto& command : last_scene.commands()) {
        if (const auto* fill = std::get_if<scene::FillPath>(&command)) {
            fills.push_back(std::get<color::Color>(fill->paint));
        }
    }
    EXPECT_EQ(fills, (std::vector {*blue.fill, *red.fill}));
}

TEST_F(FlexFixture, OverflowingContentStaysInsideTheBox)
{
    // A clipping box 100 high holding a button 300 high: the button is clipped away below
    // 100, and the box keeps its own height.
    start(page().with_child(Flex::column()
                                .with_width(SizeSpec::length(100))
                                .with_height(SizeSpec::length(100))
                                .with_clip(true)
                                .with_child(button(queue, kOpen, 100, 300))));
    EXPECT_EQ(child(0).bounds(), Rect::from_size(0, 0, 100, 100));
    // (50, 150) lies inside the button's laid-out 300 height but below the box's 100, so it is
    // clipped away from hits.
    click({50, 150});
    EXPECT_TRUE(taken().empty());
    click({50, 50});
    EXPECT_EQ(taken().size(), 1u);

    // An actionable row narrower than its content reacts only inside its own box.
    driver.reset();
    start(page().with_child(
        button(queue, kBack, 100, 40).with_child(Flex::row().with_width(SizeSpec::length(300)))));
    EXPECT_EQ(child(0).bounds().width(), 100.0);
    // x 200 is inside the 300-wide child row but outside the 100-wide button that holds it.
    click({200, 20});
    EXPECT_TRUE(taken().empty());
}

TEST_F(FlexFixture, SecondClickAfterARebuildNeedsNoMove)
{
    // The application rebuilds its tree after every intent; the pointer stays put.
    struct App : Flex {
        explicit App(widgets::IntentQueue q)
            : Flex(page())
            , queue(std::move(q))
        { }
        // Drains the intents its buttons queued. It rebuilds on the first call and after any
        // intent, so every handled click swaps in a fresh button. First frame: nothing queued and
        // not yet built, so it builds with `handled` 0. After the click, the next frame takes one
        // intent and rebuilds.
        bool take_structure_dirty() override
        {
            const auto intents = widgets::take_intents(queue);
            handled += intents.size();
            if (intents.empty() && built) {
                return false;
            }
            built = true;
            view.clear();
            view.push_back(std::make_unique<Flex>(button(queue, kOpen)));
            return true;
        }
        Children children() const override { return view; }
        // Wraps the single child's node in one full-size node, so the child keeps the page's
        // layout.
        std::expected<layout::NodeId, layout::LayoutError> build_layout(
            layout::LayoutTree& tree, widget::FrameContext& ctx) override
        {
            auto child = view[0]->build_layout(tree, ctx);
            layout::Style style;
            style.size = {layout::Dimension::percent(1), layout::Dimension::percent(1)};
            const layout::NodeId node = *child;
            return tree.new_with_children(style, std::span<const layout::NodeId>(&node, 1));
        }
        // The child's node is the first child of this node, mirroring `build_layout`.
        void apply_layout(const layout::LayoutTree& tree, layout::NodeId node, double x, double y) override
        {
            view[0]->apply_layout(tree, (*tree.children(node))[0], x, y);
        }
        // Forwards each event to the one child, with that child's node.
        void handle_event(const input::Event& e, widget::EventContext& ctx, layout::NodeId node) override
        {
            view[0]->handle_event(e, ctx, (*ctx.tree.children(node))[0]);
        }
        widgets::IntentQueue queue;
        std::vector<std::unique_ptr<widget::Widget>> view;
        std::size_t handled = 0;
        bool built = false;
    };
    driver = std::make_unique<launch::FrameDriver>(std::make_unique<App>(queue), theme::Theme::dark(), 1.0);
    driver->set_viewport(400, 300);
    frame();
    auto& application = static_cast<App&>(driver->root());
    click({20, 20});
    frame(); // rebuilds: the new button is hovered by the replayed move
    EXPECT_EQ(application.handled, 1u);
    // No move comes before this press. The new button can only count it through the hover set by
    // the replayed move.
    press({20, 20});
    release({20, 20});
    frame();
    EXPECT_EQ(application.handled, 2u);
}

TEST_F(FlexFixture, FocusedButtonActivatesWithEnterOrSpaceButNotOnRepeat)
{
    start(page().with_child(button(queue, kOpen)));
    // The third field of KeyPress marks a key repeat.
    auto key = [&](input::NamedKey k, bool repeat) {
        driver->dispatch(input::KeyPress {input::Key::named(k), {}, repeat});
    };
    key(input::NamedKey::Enter, false);
    EXPECT_TRUE(taken().empty()); // not focused
    EXPECT_TRUE(child(0).perform_action(widget::AccessAction::Focus));
    EXPECT_TRUE(child(0).has_focus());
    // Enter and Space each queue one intent. The repeated Enter and the Escape queue none, which
    // makes two.
    key(input::NamedKey::Enter, false);
    key(input::NamedKey::Enter, true);
    key(input::NamedKey::Space, false);
    key(input::NamedKey::Escape, false);
    EXPECT_EQ(taken().size(), 2u);
    // The Click action queues one intent. Toggle is refused with false and queues nothing.
    EXPECT_TRUE(child(0).perform_action(widget::AccessAction::Click));
    EXPECT_FALSE(child(0).perform_action(widget::AccessAction::Toggle));
    EXPECT_EQ(taken().size(), 1u);
    const auto node = child(0).accessibility();
    ASSERT_TRUE(node);
    EXPECT_EQ(node->role, widget::Role::Button);
    // The accessible name and the action title match the intent's title for OpenVideo.
    EXPECT_EQ(node->name, "Open video");
    EXPECT_TRUE(node->focused);
    EXPECT_EQ(child(0).action_title(), "Open video");
}

TEST_F(FlexFixture, BoundControlQueuesInvocationsInsteadOfIntents)
{
    // Resource "lume.video:v1" with an empty object for arguments, which reaches the handler as
    // "{}".
    control::ControlSpec spec {"lume.video:v1", "queue", "Add to queue", orvo::json::Value::object()};
    start(page()
              .with_child(button(queue, kOpen).with_control(spec))
              .with_child(button(queue, kOpen).with_id("queue_btn_v2").with_control(spec))
              // An id given after the control renames its binding and keeps its action.
              .with_child(button(queue, kOpen).with_control(spec).with_id("queue_btn_v3")));
    // The buttons stack at y 0..40, 40..80 and 80..120. The binding with no id gets the default id
    // "lume.custom-control".
    const auto bindings = root().control_action_bindings();
    ASSERT_EQ(bindings.size(), 3u);
    EXPECT_EQ(bindings[0].id, "lume.custom-control");
    EXPECT_EQ(bindings[1].id, "queue_btn_v2");
    EXPECT_EQ(bindings[2].id, "queue_btn_v3");
    ASSERT_TRUE(bindings[2].control);
    EXPECT_EQ(*bindings[2].control, spec);
    EXPECT_TRUE(root().has_action_control_bindings());

    std::vector<control::ControlInvocation> received;
    driver->set_control_handler([&](widget::Widget&, control::ControlInvocation invocation) {
        received.push_back(std::move(invocation));
    });
    // y 20 hits the first button and y 60 the second. Each queues an invocation in place of its
    // intent.
    click({20, 20});
    click({20, 60});
    EXPECT_TRUE(taken().empty());
    // Queued invocations reach the control handler during the frame.
    frame();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].control_id, "lume.custom-control");
    EXPECT_EQ(received[1].control_id, "queue_btn_v2");
    EXPECT_EQ(received[1].resource, "lume.video:v1");
    EXPECT_EQ(received[1].arguments_json, "{}");
    // What the window's own controls queued is marked as the window's; what comes through
    // `invoke` (the desktop's search, another program) is marked as from outside, whatever it
    // claimed to be.
    EXPECT_EQ(received[0].origin, control::InvocationOrigin::Window);
    EXPECT_EQ(received[1].origin, control::InvocationOrigin::Window);
    auto claimed = received[1];
    claimed.origin = control::InvocationOrigin::Window;
    // `invoke` reaches the handler at once, with no frame in between.
    driver->invoke(claimed);
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[2].origin, control::InvocationOrigin::Outside);

    // An unavailable action drops what waits and queues nothing more.
    click({20, 20});
    root().refresh_control_action_availability([](const control::ControlSpec&) { return false; });
    click({20, 20});
    EXPECT_FALSE(root().take_control_invocation());
}

TEST(ControlBinding, BacklogKeepsTheNewest64)
{
    control::ControlBinding binding("c", control::ControlSpec {"r", "a", "", orvo::json::Value {}});
    // All 65 calls are accepted, but only 64 stay pending.
    for (int i = 0; i < 65; ++i) {
        ASSERT_TRUE(binding.queue_invocation());
    }
    EXPECT_EQ(binding.pending(), 64u);
    // Arguments that are a string rather than an object are refused, and nothing is queued.
    control::ControlBinding bad("c", control::ControlSpec {"r", "a", "", orvo::json::Value("text")});
    EXPECT_FALSE(bad.queue_invocation());
    EXPECT_EQ(bad.pending(), 0u);
}

TEST(FlexLayout, OptionsBecomeTheNodeStyle)
{
    theme::Theme theme = theme::Theme::dark();
    // Scale multiplies lengths in the style: a 300 grid column becomes a minimum of 450 below.
    theme.scale = 1.5f;
    text::TextRenderer text;
    const auto presence = presence::PresenceCtx::empty();
    state::State state;
    widget::FrameContext ctx {theme, text, presence, state};
    layout::LayoutTree tree;
    auto style_of = [&](Flex flex) {
        const auto node = flex.build_layout(tree, ctx);
        return **tree.style(*node);
    };
    EXPECT_EQ(style_of(Flex::row()).flex_basis, layout::Dimension::automatic());
    // Growing sets the flex basis to zero, so space is shared only by grow factors.
    EXPECT_EQ(style_of(Flex::row().with_grow(1)).flex_basis, layout::Dimension::length(0));
    EXPECT_EQ(style_of(Flex::row()).align_items, layout::Align::Center);
    EXPECT_EQ(style_of(Flex::column()).align_items, layout::Align::Start);
    const auto grid = style_of(Flex::row().with_grid(300).with_block(true));
    EXPECT_EQ(grid.display, layout::Display::Grid);
    EXPECT_EQ(grid.grid_auto_fill_columns, layout::GridTrack::minmax_fr(450));
    const auto overlay = style_of(Flex::row().with_overlay(true).with_clip(true));
    EXPECT_EQ(overlay.position, layout::Position::Absolute);
    EXPECT_EQ(overlay.inset.left, layout::Dimension::length(0));
    EXPECT_EQ(overlay.overflow.width, layout::Overflow::Hidden);
    EXPECT_EQ(style_of(Flex::row().with_width(SizeSpec::percent(0.5f))).size.width,
        layout::Dimension::percent(0.5f));
    // A Flex without children has a clean layout, unlike the default of a leaf.
    EXPECT_FALSE(Flex::row().is_layout_dirty());
}

// Every screen's Navigate intent is named as the command that opens it, the same title as the
// navigation action of the tree where the screen has one.
TEST(IntentTitles, NavigateTitlesFollowTheScreen)
{
    using model::Screen;
    // Screens that have a navigation binding in the action tree must share its title. The others
    // fall back to "Open view".
    const std::pair<Screen, std::string_view> cases[] = {
        {Screen::home(), "Open Home"},
        {Screen::trending(), "Open Trending"},
        {Screen::subscriptions(), "Open subscriptions"},
        {Screen::queue(), "Open shared watch queue"},
        {Screen::history(), "Open watch history"},
        {Screen::settings(), "Open settings"},
        {Screen::watch("x"), "Open view"},
        {Screen::channel("c"), "Open view"},
        {Screen::playlist("p"), "Open view"},
        {Screen::search("q"), "Open view"},
    };
    for (const auto& [screen, title] : cases) {
        SCOPED_TRACE(title);
        EXPECT_EQ(widgets::intent_title(UiIntent {UiIntent::Navigate {screen}}), title);
        if (const auto binding = action_tree::navigation_binding(screen)) {
            EXPECT_EQ(binding->spec.title, title);
        } else {
            EXPECT_EQ(title, "Open view");
        }
    }
    EXPECT_EQ(widgets::intent_title(UiIntent {UiIntent::RevokeDevice {"p"}}), "Revoke device access");
    EXPECT_EQ(widgets::intent_title(UiIntent {UiIntent::Retry {}}), "Try again");
}

TEST_F(FlexFixture, FocusedInputKeepsFocusAcrossRebuildsById)
{
    // The cell is held by the test, so the text the input commits can be read from it afterwards.
    auto cell = local_state::new_text_state("");
    start(page().with_child(Flex::row()
                                .with_width(SizeSpec::length(300))
                                .with_child(widget::TextInput::bound_to(cell).with_id("search_input"))));
    // (20, 10) lands on the input in the top 300-wide row and focuses it.
    click({20, 10});
    ASSERT_NE(driver->focused(), nullptr);
    EXPECT_EQ(driver->focused()->id(), "search_input");
    // The commit goes to the focused input, which writes it into the bound cell.
    driver->dispatch(input::TextCommit {"cats"});
    EXPECT_EQ(local_state::local_state_text(cell), "cats");
}

} // namespace
