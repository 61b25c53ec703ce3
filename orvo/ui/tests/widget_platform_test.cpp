/*
 * Drives real widgets through launch::FrameDriver inside Probe containers, so events, layout,
 * focus and frames travel the same path as in an application. The helpers turn named keys, Ctrl
 * chords and clicks into dispatched events, and run_frame asserts that a frame was produced. Each
 * fixture builds a tree and hands the root to a driver. It sets the viewport and runs one frame,
 * so bounds exist before any pointer event. Raw pointers kept into the tree stay valid only while
 * the driver that owns it lives.
 */
#include "orvo/base/utf8.hpp"
#include "orvo/ui/launch/frame_driver.hpp"
#include "orvo/ui/text_selection/clipboard.hpp"
#include "orvo/ui/widget/icon_widget.hpp"
#include "orvo/ui/widget/nav_split.hpp"
#include "orvo/ui/widget/pointer_clip.hpp"
#include "orvo/ui/widget/scrollable.hpp"
#include "orvo/ui/widget/text.hpp"
#include "orvo/ui/widget/text_input.hpp"
#include "widget_probe.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using namespace orvo_ui;
using input::Key;
using input::NamedKey;
using probe::Probe;
using widget::TextInput;

// Only shift can be set here. Ctrl chords go through ctrl().
input::Event press_key(NamedKey key, bool shift = false)
{
    return input::KeyPress {Key::named(key), input::Modifiers {.shift = shift}};
}

input::Event ctrl(const char* character)
{
    return input::KeyPress {Key::character(character), input::Modifiers {.ctrl = true}};
}

// The pointer is moved to the point first, so the press and release arrive where the pointer
// already rests.
void click(launch::FrameDriver& driver, Point at)
{
    driver.dispatch(input::PointerMove {at});
    driver.dispatch(input::PointerPress {input::PointerButton::Primary, at});
    driver.dispatch(input::PointerRelease {input::PointerButton::Primary, at});
}

// An ASSERT in a void helper returns only from the helper, so a failed frame is reported but the
// calling test keeps running.
void run_frame(launch::FrameDriver& driver)
{
    scene::Scene scene;
    ASSERT_TRUE(driver.frame(scene));
}

// A 400 x 300 column holding one text input 300 wide.
struct InputFixture : ::testing::Test {
    // The box is fixed at 300 x 40 and holds the input, so a click at (20, 20) lands in the field.
    // The first frame lays the tree out before any click.
    void build(TextInput input)
    {
        auto root = std::make_unique<Probe>();
        auto box = std::make_unique<Probe>();
        box->size = std::pair {300.0f, 40.0f};
        field = &box->add_new(std::move(input));
        root->add(std::move(box));
        driver = std::make_unique<launch::FrameDriver>(std::move(root), theme::Theme::dark(), 1.0);
        driver->set_viewport(400, 300);
        run_frame(*driver);
    }
    // Sends text as an input-method commit, which is how typed characters arrive.
    void type(std::string_view text) { driver->dispatch(input::TextCommit {std::string(text)}); }

    // A shared text state that starts empty. Fields made with bound_to read from it and publish
    // their edits to it.
    local_state::SharedTextState cell = local_state::new_text_state("");
    TextInput* field = nullptr;
    std::unique_ptr<launch::FrameDriver> driver;
};

// A commit sent before the click must not reach the field, because the field has no focus yet.
TEST_F(InputFixture, ClickFocusesAndTypingEditsByWholeCharacters)
{
    build(TextInput::bound_to(cell).with_id("search_input"));
    type("ignored while unfocused");
    EXPECT_EQ(field->text(), "");
    click(*driver, {20, 20});
    ASSERT_TRUE(field->has_focus());
    EXPECT_EQ(driver->focused(), field);

    type("naïve 日本");
    EXPECT_EQ(local_state::local_state_text(cell), "naïve 日本");
    // ArrowLeft steps back over "本", three bytes in UTF-8, as one character.
    driver->dispatch(press_key(NamedKey::ArrowLeft));
    driver->dispatch(press_key(NamedKey::Backspace)); // removes "日" whole
    EXPECT_EQ(field->text(), "naïve 本");
    driver->dispatch(press_key(NamedKey::Home));
    // From Home, three steps pass "n", "a" and the two-byte "ï", leaving the caret before "v".
    for (int i = 0; i < 3; ++i) {
        driver->dispatch(press_key(NamedKey::ArrowRight));
    }
    driver->dispatch(press_key(NamedKey::Delete)); // removes "v" after "naï"
    EXPECT_EQ(field->text(), "naïe 本");
    EXPECT_TRUE(orvo::utf8::is_valid(field->text()));

    // Shift+arrows select; typing replaces the selection.
    driver->dispatch(press_key(NamedKey::End));
    // From End, two Shift+ArrowLeft presses select " 本", and "X" replaces it: "naïe 本" becomes
    // "naïeX".
    driver->dispatch(press_key(NamedKey::ArrowLeft, true));
    driver->dispatch(press_key(NamedKey::ArrowLeft, true));
    type("X");
    EXPECT_EQ(field->text(), "naïeX");
    // Four edits: the commit, Backspace, Delete and the replacing commit.
    EXPECT_EQ(cell->generation(), 4u); // one publication per edit
}

// An empty field has nothing to lay out: its caret sits at its left edge without asking
// Pango about an empty text, whose layout would cost the font's full metrics.
TEST_F(InputFixture, AnEmptyFieldLaysOutNoTextAndKeepsItsCaretAtTheLeft)
{
    build(TextInput::bound_to(cell));
    click(*driver, {20, 20});
    run_frame(*driver);
    EXPECT_EQ(driver->text().layouts_created(), 1u) << "only the sample that gives the line height";
    const auto caret = driver->ime_cursor_rect();
    ASSERT_TRUE(caret);
    EXPECT_DOUBLE_EQ(caret->x0, field->bounds().x0);

    // One character moves the caret more than 4 px right. Deleting it brings the caret exactly
    // back to the left edge.
    type("a");
    run_frame(*driver);
    EXPECT_GT(driver->ime_cursor_rect()->x0, field->bounds().x0 + 4.0);
    driver->dispatch(press_key(NamedKey::Backspace));
    run_frame(*driver);
    EXPECT_DOUBLE_EQ(driver->ime_cursor_rect()->x0, field->bounds().x0);
}

// A preedit is shown by the field but kept out of its text, and the commit that follows clears it.
TEST_F(InputFixture, CompositionShowsUntilCommittedAndFocusLossDropsIt)
{
    build(TextInput::bound_to(cell));
    click(*driver, {20, 20});
    driver->dispatch(input::TextPreedit {"にほ", 3});
    EXPECT_EQ(field->preedit(), "にほ");
    EXPECT_EQ(field->text(), "");
    type("日本");
    EXPECT_EQ(field->preedit(), "");
    EXPECT_EQ(field->text(), "日本");
    driver->dispatch(input::TextPreedit {"ご", 3});
    // Ctrl+A selects bytes 0..6, all of "日本", while a new preedit is pending.
    driver->dispatch(ctrl("a"));
    EXPECT_EQ(field->selection(), (std::pair<std::size_t, std::size_t> {0, 6}));
    // (380, 280) lies outside the 300-wide box, so focus leaves. The pending preedit is dropped
    // and the selection collapses.
    click(*driver, {380, 280}); // on nothing focusable
    EXPECT_FALSE(field->has_focus());
    EXPECT_EQ(field->preedit(), "");
    EXPECT_EQ(field->selection().first, field->selection().second);
}

// set_wake installs a counter. The frame after it gives the field the wake handle, then another
// thread publishes. At least one wake must have fired, and the next frame shows the new text.
TEST_F(InputFixture, PublicationFromAnotherThreadWakesTheLoopAndShows)
{
    std::atomic<int> wakes {0};
    build(TextInput::bound_to(cell));
    driver->set_wake([&wakes] { wakes.fetch_add(1); });
    run_frame(*driver); // the field attaches the loop's wake handle in sync
    std::thread publisher([this] { EXPECT_TRUE(local_state::publish_text(cell, "from afar").first); });
    publisher.join();
    EXPECT_GE(wakes.load(), 1);
    scene::Scene scene;
    ASSERT_TRUE(driver->frame(scene));
    EXPECT_EQ(field->text(), "from afar");
}

// The field edits a TextBuffer owned outside it. Typed text lands after "invite:", and a set()
// from outside appears after one frame.
TEST_F(InputFixture, ExternalBufferReceivesEdits)
{
    auto buffer = std::make_shared<local_state::TextBuffer>("invite:");
    build(TextInput::with_buffer(buffer));
    click(*driver, {250, 20});
    type("abc");
    EXPECT_EQ(buffer->get(), "invite:abc");
    buffer->set("replaced");
    run_frame(*driver);
    EXPECT_EQ(field->text(), "replaced");
}

// The fixture's own driver is not used here; a second driver holds a root whose structure can be
// marked dirty on demand.
TEST_F(InputFixture, FocusReturnsToTheSameIdAfterARebuild)
{
    build(TextInput::bound_to(cell).with_id("search_input"));
    click(*driver, {20, 20});
    type("kept");
    // A root rebuilt from nothing creates a new field; the one with the same id gets focus.
    struct Rebuilding : Probe {
        // Reports dirty once per request: exchange resets the flag, so later frames see a clean
        // structure.
        bool take_structure_dirty() override { return std::exchange(rebuild, false); }
        bool rebuild = false;
    };
    auto root = std::make_unique<Rebuilding>();
    root->size = std::pair {400.0f, 300.0f};
    Rebuilding& r = *root;
    r.add_new(TextInput::bound_to(cell).with_id("other"));
    TextInput* second = &r.add_new(TextInput::bound_to(cell).with_id("search_input"));
    launch::FrameDriver d(std::move(root), theme::Theme::dark(), 1.0);
    d.set_viewport(400, 300);
    run_frame(d);
    click(d, {20, second->bounds().center().y});
    ASSERT_EQ(d.focused(), second);
    // Clearing the kids destroys the focused field, and two new fields with the same ids take
    // their place. Focus must move to the new "search_input". It shows "kept" because it is bound
    // to the same cell.
    r.kids.clear();
    r.add_new(TextInput::bound_to(cell).with_id("other"));
    TextInput* rebuilt = &r.add_new(TextInput::bound_to(cell).with_id("search_input"));
    r.rebuild = true;
    run_frame(d);
    EXPECT_TRUE(rebuilt->has_focus());
    EXPECT_EQ(d.focused(), rebuilt);
    EXPECT_EQ(rebuilt->text(), "kept");
}

// SDL's dummy video driver lets the test run without a display. The inner scope destroys the
// driver before SDL_Quit.
TEST(Clipboard, CopyCutAndPasteThroughTheSystemClipboard)
{
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    {
        auto cell = local_state::new_text_state("hello world");
        auto root = std::make_unique<Probe>();
        root->size = std::pair {300.0f, 40.0f};
        TextInput& field = root->add_new(TextInput::bound_to(cell));
        launch::FrameDriver driver(std::move(root), theme::Theme::light(), 1.0);
        driver.set_viewport(300, 40);
        run_frame(driver);
        click(driver, {5, 10});
        driver.dispatch(ctrl("a"));
        driver.dispatch(ctrl("x"));
        EXPECT_EQ(field.text(), "");
        EXPECT_EQ(*text_selection::clipboard_paste(), "hello world");
        ASSERT_TRUE(text_selection::clipboard_copy("line one\nline two"));
        driver.dispatch(ctrl("v"));
        // The pasted text had a newline, which the field turns into a space.
        EXPECT_EQ(field.text(), "line one line two"); // one line
    }
    SDL_Quit();
    // After SDL_Quit, a copy has to fail.
    EXPECT_FALSE(text_selection::clipboard_copy("no window system"));
}

// Two inputs without with_id share the default id "text_input". An icon stays layout-dirty until
// it is laid out. mark_drawn clears Text's redraw flag. as_any yields the Scrollable's own
// address, and its accessibility node has the ScrollView role and no name.
TEST(PlatformWidgets, AnswersTheContainersRelyOn)
{
    auto cell = local_state::new_text_state("");
    const TextInput a = TextInput::bound_to(cell);
    const TextInput b = TextInput::bound_to(cell);
    EXPECT_EQ(a.id(), "text_input");
    EXPECT_EQ(a.id(), b.id());
    EXPECT_EQ(a.widget_name(), "TextInput");

    widget::IconWidget icon(icon::Icon::Search, 18);
    EXPECT_TRUE(icon.is_layout_dirty()); // never laid out
    EXPECT_EQ(icon.widget_name(), "IconWidget");

    widget::Text text = widget::Text("Hello", 14).with_id("greeting");
    EXPECT_EQ(text.id(), "greeting");
    EXPECT_TRUE(text.needs_redraw());
    text.mark_drawn();
    EXPECT_FALSE(text.needs_redraw());

    auto scroller = widget::Scrollable::with_child(widget::Text("page", 14));
    EXPECT_EQ(scroller.widget_name(), "Scrollable");
    EXPECT_EQ(std::any_cast<widget::Scrollable*>(scroller.as_any()), &scroller);
    EXPECT_EQ(scroller.accessibility()->role, widget::Role::ScrollView);
    EXPECT_FALSE(scroller.accessibility()->name);
}

// The driver runs at scale 2. cursor_shape takes layout pixels directly, while dispatched
// positions are doubled.
TEST(PlatformWidgets, InactiveInputShowsNoTextCursorAndTakesNoFocus)
{
    auto cell = local_state::new_text_state("");
    auto root = std::make_unique<Probe>();
    root->size = std::pair {200.0f, 100.0f};
    TextInput& active = root->add_new(TextInput::bound_to(cell).with_id("a"));
    TextInput& inactive = root->add_new(TextInput::bound_to(cell).with_id("b").with_inactive(true));
    launch::FrameDriver driver(std::move(root), theme::Theme::dark(), 2.0);
    driver.set_viewport(200, 100);
    run_frame(driver);
    const Point in_active = active.bounds().center();
    const Point in_inactive = inactive.bounds().center();
    EXPECT_EQ(active.cursor_shape(in_active), widget::CursorShape::Text);
    EXPECT_FALSE(inactive.cursor_shape(in_inactive));
    // The right edge x1 is outside the field, so no cursor shape is given there.
    EXPECT_FALSE(active.cursor_shape({active.bounds().x1, in_active.y}));
    // Positions arrive in device pixels: twice the layout pixels at scale 2.
    driver.dispatch(input::PointerMove {{in_inactive.x * 2, in_inactive.y * 2}});
    EXPECT_EQ(driver.cursor(), widget::CursorShape::Default);
    // An inactive field takes no focus and leaves the cursor at Default. The active field takes
    // focus, shows the Text cursor and gets an IME rect.
    click(driver, {in_inactive.x * 2, in_inactive.y * 2});
    EXPECT_EQ(driver.focused(), nullptr);
    click(driver, {in_active.x * 2, in_active.y * 2});
    EXPECT_EQ(driver.focused(), &active);
    EXPECT_EQ(driver.cursor(), widget::CursorShape::Text);
    EXPECT_TRUE(driver.ime_cursor_rect());
}

// A page of 20 rows of 50 in a 200-high scroller.
struct ScrollFixture : ::testing::Test {
    // 20 rows of 50 make a 1000-high page in a 200-high scroller, so the maximum offset is 1000 −
    // 200 = 800. The scroller writes its offset into the shared offset cell.
    void SetUp() override
    {
        auto page = std::make_unique<Probe>();
        for (int i = 0; i < 20; ++i) {
            page->add_new(Probe {}).size = std::pair {100.0f, 50.0f};
        }
        rows = page.get();
        auto root = std::make_unique<Probe>();
        root->size = std::pair {300.0f, 200.0f};
        scroller
            = &root->add_new(widget::Scrollable::with_child(std::move(page)).with_persisted_offset(offset));
        driver = std::make_unique<launch::FrameDriver>(std::move(root), theme::Theme::dark(), 1.0);
        driver->set_viewport(300, 200);
        run_frame(*driver);
    }
    // Runs frames until no animation is wanted, capped at 200 so an animation that never ends
    // cannot hang the test.
    void settle()
    {
        for (int i = 0; i < 200 && driver->wants_animation_frame(); ++i) {
            scene::Scene scene;
            (void)driver->frame(scene);
        }
    }

    widget::Scrollable::OffsetCell offset = std::make_shared<double>(0.0);
    widget::Scrollable* scroller = nullptr;
    Probe* rows = nullptr;
    std::unique_ptr<launch::FrameDriver> driver;
};

// Two wheel notches glide and settle at 48. Row 1, at y 50 in the page, then sits at 50 − 48 = 2.
TEST_F(ScrollFixture, WheelNotchesGlideToWholeLinesAndStopAtTheEnd)
{
    EXPECT_EQ(scroller->max_offset(), 800.0);
    driver->dispatch(input::Wheel {0, 2, false, {50, 50}});
    EXPECT_TRUE(driver->wants_animation_frame());
    settle();
    EXPECT_FALSE(driver->wants_animation_frame());
    EXPECT_EQ(scroller->offset(), 48.0);
    EXPECT_EQ(*offset, 48.0);
    EXPECT_EQ(rows->kids[1]->bounds().y0, 50.0 - 48.0);

    // A precise wheel applies at once, and 1000 is clamped to 800. At 800, another notch starts no
    // animation. x 400 lies past the 300-wide scroller, so that wheel is ignored.
    driver->dispatch(input::Wheel {0, 1000, true, {50, 50}}); // precise: at once, clamped
    EXPECT_EQ(scroller->offset(), 800.0);
    driver->dispatch(input::Wheel {0, 5, false, {50, 50}}); // nothing left to scroll
    EXPECT_FALSE(driver->wants_animation_frame());
    driver->dispatch(input::Wheel {0, -3, false, {400, 50}}); // outside the scroller
    EXPECT_FALSE(driver->wants_animation_frame());

    // With the pointer over the scroller, Home goes to 0 and PageDown moves 0.9 of the 200 view:
    // 180.
    driver->dispatch(input::PointerMove {{50, 50}});
    driver->dispatch(press_key(NamedKey::Home));
    EXPECT_EQ(scroller->offset(), 0.0);
    driver->dispatch(press_key(NamedKey::PageDown));
    EXPECT_NEAR(scroller->offset(), 200.0 * 0.9, 1e-3);
}

// The scrolling keys move the scroller around the keyboard focus, else the first one,
// wherever the pointer rests.
TEST(ScrollKeys, FollowTheFocusNotThePointer)
{
    // The column holds a 20-high focusable button, then A's box, then B's box, each 150 high. y 80
    // is in A and y 250 in B.
    struct Case {
        const char* name;
        int tabs; // Tab presses first: 1 focuses a button outside both, 2 a row in B
        Point pointer; // where the pointer rests
        bool moves_second; // which scroller PageDown moves
    };
    const Case cases[] = {
        {"nothing focused, pointer over B", 0, {50, 250}, false},
        {"nothing focused, pointer outside the window", 0, {900, 900}, false},
        {"focus outside both, pointer over B", 1, {50, 250}, false},
        {"focus in B, pointer over A", 2, {50, 80}, true},
        {"focus in B, pointer outside the window", 2, {900, 900}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto root = std::make_unique<Probe>();
        auto& outside = root->add_new(Probe {});
        outside.size = std::pair {100.0f, 20.0f};
        outside.focusable = true;
        std::array<widget::Scrollable*, 2> scrollers {};
        for (int s = 0; s < 2; ++s) {
            auto rows = std::make_unique<Probe>();
            for (int i = 0; i < 20; ++i) {
                auto& row = rows->add_new(Probe {});
                row.size = std::pair {100.0f, 50.0f};
                // Only row 1 of the second scroller can take focus, so the second Tab lands inside
                // B.
                row.focusable = s == 1 && i == 1;
            }
            auto& box = root->add_new(Probe {});
            box.size = std::pair {300.0f, 150.0f};
            scrollers[static_cast<std::size_t>(s)]
                = &box.add_new(widget::Scrollable::with_child(std::move(rows), 24.0f, 0.0f));
        }
        launch::FrameDriver driver(std::move(root), theme::Theme::dark(), 1.0);
        driver.set_viewport(300, 400);
        run_frame(driver);
        for (int i = 0; i < c.tabs; ++i) {
            driver.dispatch(press_key(NamedKey::Tab));
        }
        driver.dispatch(input::PointerMove {c.pointer});
        driver.dispatch(press_key(NamedKey::PageDown));
        EXPECT_EQ(scrollers[0]->offset() > 0.0, !c.moves_second);
        EXPECT_EQ(scrollers[1]->offset() > 0.0, c.moves_second);
        // End takes the same scroller that PageDown moved all the way to its max_offset.
        driver.dispatch(press_key(NamedKey::End));
        EXPECT_EQ(
            scrollers[c.moves_second ? 1 : 0]->offset(), scrollers[c.moves_second ? 1 : 0]->max_offset());
    }
}

// A precise 300 puts row 0 at -300..-250 and row 7 at 50..100. On the next frame only row 7 draws
// again.
TEST_F(ScrollFixture, RowsScrolledOutOfViewAreNeitherDrawnNorReached)
{
    driver->dispatch(input::Wheel {0, 300, true, {50, 50}});
    scene::Scene scene;
    ASSERT_TRUE(driver->frame(scene, true));
    auto& first = static_cast<Probe&>(*rows->kids[0]);
    auto& visible = static_cast<Probe&>(*rows->kids[7]);
    const int first_draws = first.draws;
    const int visible_draws = visible.draws;
    ASSERT_TRUE(driver->frame(scene, true));
    EXPECT_EQ(first.draws, first_draws);
    EXPECT_EQ(visible.draws, visible_draws + 1);

    // The first row lies above the scroller now, at y -300..-250: a press there is moved
    // out of every widget's reach before the page sees it.
    first.events.clear();
    // (10, 10) is inside the scroller, so the press reaches the page unchanged.
    driver->dispatch(input::PointerPress {input::PointerButton::Primary, {10, 10}});
    const auto* seen = std::get_if<input::PointerPress>(&first.events.at(0));
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen->position, Point(10, 10)); // inside the scroller: passed as it is
    // y 250 lies below the 200-high scroller, so the page gets kOutsidePoint instead of the real
    // position.
    driver->dispatch(input::PointerPress {input::PointerButton::Primary, {10, 250}});
    EXPECT_EQ(std::get<input::PointerPress>(first.events.back()).position, widget::kOutsidePoint);
}

// The focus ring is drawn last, above everything, in its own clip: a stroke of the text
// colour (which stands out on accent fills) inside an accent stroke (which stands out on
// the window).
bool ends_with_focus_ring(const scene::Scene& scene)
{
    // The ring takes the last three commands: the inner stroke, the outer stroke, then PopClip.
    // Colours are checked against the dark theme that the fixtures use, and the two strokes must
    // differ.
    const auto& commands = scene.commands();
    if (commands.size() < 3 || !std::holds_alternative<scene::PopClip>(commands.back())) {
        return false;
    }
    const auto* inner = std::get_if<scene::StrokePath>(&commands[commands.size() - 3]);
    const auto* outer = std::get_if<scene::StrokePath>(&commands[commands.size() - 2]);
    return inner != nullptr && outer != nullptr && inner->color == theme::Theme::dark().text_primary
        && outer->color == theme::Theme::dark().accent && !(inner->color == outer->color);
}

// Rows 3, 10 and 19 take focus. Tab goes 3, 10, 19, then wraps to 3. Shift+Tab wraps back to 19,
// then 10. Each focused row must be scrolled fully inside the view with the ring drawn last.
TEST_F(ScrollFixture, TabWalksFocusableRowsRevealingEachAndWrapsBothWays)
{
    for (const int row : {3, 10, 19}) {
        static_cast<Probe&>(*rows->kids[row]).focusable = true;
    }
    const auto focused_row = [&]() -> int {
        for (std::size_t i = 0; i < rows->kids.size(); ++i) {
            if (driver->focused() == rows->kids[i].get()) {
                return static_cast<int>(i);
            }
        }
        return -1;
    };
    const Rect view = scroller->bounds();
    const auto expect_shown = [&](int row) {
        scene::Scene scene;
        ASSERT_TRUE(driver->frame(scene, true));
        const Rect box = rows->kids[static_cast<std::size_t>(row)]->bounds();
        EXPECT_GE(box.y0, view.y0) << row;
        EXPECT_LE(box.y1, view.y1) << row;
        EXPECT_TRUE(ends_with_focus_ring(scene)) << row;
    };
    const std::pair<bool, int> steps[]
        = {{false, 3}, {false, 10}, {false, 19}, {false, 3}, {true, 19}, {true, 10}};
    for (const auto& [backwards, row] : steps) {
        driver->dispatch(press_key(NamedKey::Tab, backwards));
        EXPECT_EQ(focused_row(), row);
        EXPECT_TRUE(driver->focus_visible());
        expect_shown(row);
    }
    EXPECT_EQ(*offset, scroller->offset()); // the revealed position is kept like any other

    // A pointer press hides the ring; focus that follows clicks never shows it.
    driver->dispatch(input::PointerPress {input::PointerButton::Primary, {250, 10}});
    EXPECT_FALSE(driver->focus_visible());
    scene::Scene scene;
    ASSERT_TRUE(driver->frame(scene, true));
    EXPECT_FALSE(ends_with_focus_ring(scene));
    // Tab with Ctrl is left to the widgets.
    driver->dispatch(input::KeyPress {Key::named(NamedKey::Tab), input::Modifiers {.ctrl = true}});
    EXPECT_FALSE(driver->focus_visible());
}

// Both children are clean, so the split is clean, and one dirty child makes it dirty. It still
// wants a redraw because a Probe leaf does.
TEST(NavSplit, DefaultsReachRailAndPageAndAClosedRailIsOutOfReach)
{
    auto rail = std::make_unique<Probe>();
    rail->size = std::pair {86.0f, 100.0f};
    Probe* rail_ptr = rail.get();
    auto page = std::make_unique<Probe>();
    page->size = std::pair {100.0f, 100.0f};
    Probe* page_ptr = page.get();
    rail_ptr->layout_dirty = false;
    page_ptr->layout_dirty = false;
    auto split = widget::NavSplit(std::move(rail), std::move(page)).with_rail_width(86).with_open(false, 0);
    EXPECT_EQ(split.widget_name(), "NavSplit");
    EXPECT_FALSE(split.is_layout_dirty());
    page_ptr->layout_dirty = true;
    EXPECT_TRUE(split.is_layout_dirty());
    EXPECT_TRUE(split.needs_redraw());

    auto root = std::make_unique<Probe>();
    root->size = std::pair {800.0f, 400.0f};
    auto& placed = root->add_new(std::move(split));
    launch::FrameDriver driver(std::move(root), theme::Theme::dark(), 1.0);
    driver.set_viewport(800, 400);
    run_frame(driver);
    // The root is 800 wide, so the split is side by side. The closed rail takes no width and the
    // page starts at x 0.
    EXPECT_TRUE(placed.side_by_side());
    EXPECT_EQ(page_ptr->bounds().x0, 0.0); // the closed rail takes no width
    rail_ptr->events.clear();
    // (10, 10) would be in the rail if it were open. Only the page receives the move.
    driver.dispatch(input::PointerMove {{10, 10}});
    EXPECT_TRUE(rail_ptr->events.empty());
    EXPECT_EQ(page_ptr->events.size(), 1u);

    // The keyboard cannot reach into the closed rail either.
    rail_ptr->focusable = true;
    page_ptr->focusable = true;
    // Three Tabs in a row all focus the page, so focus never enters the rail.
    for (int i = 0; i < 3; ++i) {
        driver.dispatch(press_key(NamedKey::Tab));
        EXPECT_EQ(driver.focused(), page_ptr);
    }
}

} // namespace
