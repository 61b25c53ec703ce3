/*
 * Tests the launch layer: turning SDL keys and events into the toolkit's input types, parsing
 * launch arguments, how the frame driver settles a layout that asks for a new tree, its platform
 * search across a root's providers, launch error text, and a run that ends early without a
 * display. The frame driver tests give ownership of a probe root to the driver and keep a plain
 * reference to read its counters afterwards, so that reference is valid only while the driver
 * lives. ScopedEnv changes environment variables for one test and puts them back when it goes out
 * of scope.
 */
#include "orvo/base/debug.hpp"
#include "orvo/ui/launch/frame_driver.hpp"
#include "orvo/ui/launch/launch_args.hpp"
#include "orvo/ui/launch/launch_error.hpp"
#include "orvo/ui/launch/run.hpp"
#include "orvo/ui/launch/sdl_input.hpp"
#include "widget_probe.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace orvo_ui;
using input::NamedKey;

// Each case is an SDL keycode, a shift state and the key the translation must give; named keys and
// printable characters come out as different Key kinds.
TEST(SdlInput, KeysMapOntoTheNamedKeyNumbers)
{
    struct Case {
        SDL_Keycode sdl;
        bool shift;
        input::Key key;
    };
    // Shift turns a letter into its capital, k to K, but leaves a digit as it is, so no layout's
    // shifted symbols are applied. A keycode beyond ASCII still gives its character as UTF-8 text.
    const Case cases[] = {
        {SDLK_RETURN, false, input::Key::named(NamedKey::Enter)},
        {SDLK_KP_ENTER, false, input::Key::named(NamedKey::Enter)},
        {SDLK_SPACE, false, input::Key::named(NamedKey::Space)},
        {SDLK_LEFT, false, input::Key::named(NamedKey::ArrowLeft)},
        {SDLK_ESCAPE, false, input::Key::named(NamedKey::Escape)},
        {SDLK_AC_BACK, false, input::Key::named(NamedKey::BrowserBack)},
        {SDLK_k, false, input::Key::character("k")},
        {SDLK_k, true, input::Key::character("K")},
        {SDLK_1, true, input::Key::character("1")},
        {0xE9, false, input::Key::character("é")},
    };
    for (const auto& c : cases) {
        // The keycode is streamed into the failure message so a failing case can be told apart
        // from the others.
        EXPECT_EQ(launch::translate_sdl_key(c.sdl, c.shift), c.key) << c.sdl;
    }
    // A key with neither a name nor a character, here F5, translates to an empty result rather
    // than a placeholder key.
    EXPECT_FALSE(launch::translate_sdl_key(SDLK_F5, false));
    // The numbers the application compares are fixed.
    EXPECT_EQ(static_cast<int>(NamedKey::Enter), 14);
    EXPECT_EQ(static_cast<int>(NamedKey::Space), 16);
    EXPECT_EQ(static_cast<int>(NamedKey::ArrowLeft), 18);
    EXPECT_EQ(static_cast<int>(NamedKey::Escape), 42);
    EXPECT_EQ(static_cast<int>(NamedKey::BrowserBack), 150);
}

TEST(SdlInput, EventsCarryDevicePixelsModifiersRepeatAndCompositionBytes)
{
    // SDL_Event is a union, so it is reset before each case to keep fields set for one event type
    // from leaking into the next.
    SDL_Event e {};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.preciseY = 2.0f; // away from the user: up the content
    e.wheel.mouseX = 10;
    e.wheel.mouseY = 20;
    // The second argument is the device pixel scale. At 2.0 the position (10, 20) becomes (20,
    // 40), while the wheel delta is only negated, 2.0 to -2.0, and not scaled.
    const auto wheel = std::get<input::Wheel>(*launch::translate_sdl_event(e, 2.0));
    EXPECT_EQ(wheel.dy, -2.0);
    EXPECT_EQ(wheel.position, Point(20, 40));

    e = {};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_k;
    e.key.keysym.mod = KMOD_LCTRL | KMOD_LSHIFT;
    e.key.repeat = 1;
    // Left control and left shift each count as their modifier. Shift also turns the character
    // into K, and a nonzero repeat field becomes repeat true.
    const auto key = std::get<input::KeyPress>(*launch::translate_sdl_event(e, 1.0));
    EXPECT_EQ(key.key, input::Key::character("K"));
    EXPECT_TRUE(key.modifiers.ctrl && key.modifiers.shift && !key.modifiers.alt);
    EXPECT_TRUE(key.repeat);

    e = {};
    e.type = SDL_TEXTEDITING;
    std::strcpy(e.edit.text, "日本語");
    e.edit.start = 2; // characters
    // The preedit cursor is a byte offset into the UTF-8 text. Each of the three characters takes
    // three bytes, so a start of 2 characters becomes 6 bytes.
    EXPECT_EQ(std::get<input::TextPreedit>(*launch::translate_sdl_event(e, 1.0)).cursor, 6u);

    e = {};
    e.type = SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 3;
    e.button.y = 4;
    // A scale of 1.5 takes (3, 4) to (4.5, 6), and SDL's left button becomes the primary button.
    const auto release = std::get<input::PointerRelease>(*launch::translate_sdl_event(e, 1.5));
    EXPECT_EQ(release.button, input::PointerButton::Primary);
    EXPECT_EQ(release.position, Point(4.5, 6));
}

TEST(LaunchArgs, DeclaredFlagsOptionsAndTheWindowSize)
{
    // Flags stand alone. Options take a value either as the next argument or after '='.
    // --window-size is accepted although it is in neither list.
    const std::vector<std::string> flags {"--narrow", "--palette"};
    const std::vector<std::string> options {"--route", "--palette-query"};
    auto parse
        = [&](std::vector<std::string> args) { return launch::LaunchArgs::parse(args, flags, options); };

    const auto args
        = parse({"--narrow", "--route", "watch:abc", "--palette-query=cats", "--window-size=640x480"});
    ASSERT_TRUE(args);
    EXPECT_TRUE(args->has("--narrow"));
    EXPECT_FALSE(args->has("--palette"));
    EXPECT_EQ(args->value("--route"), "watch:abc");
    EXPECT_EQ(args->value("--palette-query"), "cats");
    EXPECT_EQ(args->window_size(), (launch::WindowSize {640, 480}));
    EXPECT_TRUE(parse({})->empty());
    // The window size alone only shapes the window: it keeps the user's session.
    EXPECT_TRUE(args->picks_state());
    // The window size is read in both forms, with a space or with '='. Either way the result is
    // not empty, yet it picks no state.
    EXPECT_FALSE(parse({"--window-size", "640x480"})->picks_state());
    EXPECT_FALSE(parse({"--window-size", "640x480"})->empty());
    EXPECT_TRUE(parse({"--palette"})->picks_state());

    // Each of these fails as an Arguments error: an undeclared name, an option with no value, a
    // size with no second number, a zero side, a third number, and a bare positional word.
    for (const auto& bad : std::vector<std::vector<std::string>> {
             {"--unknown"},
             {"--route"},
             {"--window-size", "640"},
             {"--window-size=0x480"},
             {"--window-size=640x480x2"},
             {"positional"},
         }) {
        const auto result = parse(bad);
        // ASSERT ends the test here, so result.error() is never read from a successful parse.
        ASSERT_FALSE(result) << bad[0];
        EXPECT_EQ(result.error().kind, launch::LaunchError::Kind::Arguments);
    }
}

// The frame driver's own decisions: a layout that asks for a new tree is settled within
// the frame, the platform's search asks the root's providers, and a launch error reads by name.

// A root that, like an application, learns its width from the layout and picks a form by
// it: built wide, laid out narrow, it asks for a new tree.
class FormRoot : public probe::Probe {
public:
    // Records the form the tree is built for and makes one leaf that fills its parent. The leaf is
    // registered so the layout reports back to this root through apply_layout.
    std::expected<layout::NodeId, layout::LayoutError> build_layout(
        layout::LayoutTree& tree, widget::FrameContext& ctx) override
    {
        ++builds;
        built_compact = known_compact;
        layout::Style style;
        style.size = {layout::Dimension::percent(1.0f), layout::Dimension::percent(1.0f)};
        auto node = tree.new_leaf(style);
        if (node) {
            widget::register_node(ctx, *node, *this);
        }
        return node;
    }
    void apply_layout(const layout::LayoutTree& tree, layout::NodeId node, double x, double y) override
    {
        Probe::apply_layout(tree, node, x, y);
        // Learns the form from the laid out width: below 760 is compact. With never_settles the
        // flag flips on every layout, so the built and known forms keep differing.
        known_compact = never_settles ? !known_compact : box.width() < 760.0;
        // A mismatch marks the structure dirty, which the driver reads through
        // take_structure_dirty. For example, at 700 wide over a tree built wide, known becomes
        // true while built is false.
        if (known_compact != built_compact) {
            dirty = true;
        }
    }
    // Returns the flag and clears it in one step, so each request for a new tree is reported once.
    bool take_structure_dirty() override { return std::exchange(dirty, false); }

    bool known_compact = false;
    bool built_compact = false;
    bool dirty = false;
    bool never_settles = false;
    int builds = 0;
};

class FakeProvider : public search::SearchProvider {
public:
    // asked points at a counter the provider does not own, shared by every provider of one
    // SearchRoot; that counter must outlive the provider.
    FakeProvider(std::string name, std::vector<search::SearchResult> records, int* asked)
        : name_(std::move(name))
        , records_(std::move(records))
        , asked_(asked)
    { }
    std::string_view name() const override { return name_; }
    std::optional<search::SearchStats> stats() const override { return std::nullopt; }
    bool cursor_is_current(const search::SearchCursor&) const override { return false; }
    // Counts each call and returns at most limit records, keeping the first ones: three records
    // under a limit of 1 leave only the first.
    std::vector<search::SearchResult> query(std::string_view, std::size_t limit) const override
    {
        ++*asked_;
        auto out = records_;
        out.resize(std::min(out.size(), limit));
        return out;
    }
    // Returns a default page whatever it is asked.
    search::SearchPage query_page(std::string_view, std::optional<search::SearchCursor>, std::size_t,
        std::size_t, std::size_t) const override
    {
        return {};
    }

private:
    std::string name_;
    std::vector<search::SearchResult> records_;
    int* asked_;
};

class SearchRoot : public probe::RootProbe {
public:
    // Builds a new set of providers on each call and counts it in built; this const method can do
    // so because the counters are mutable. The first provider holds no records, and the other two
    // hold the same three.
    std::vector<std::unique_ptr<search::SearchProvider>> search_providers() const override
    {
        ++built;
        std::vector<std::unique_ptr<search::SearchProvider>> out;
        out.push_back(std::make_unique<FakeProvider>("Empty", std::vector<search::SearchResult> {}, &asked));
        std::vector<search::SearchResult> records(3);
        for (std::size_t i = 0; i < records.size(); ++i) {
            records[i].id = "app.video:" + std::to_string(i);
        }
        out.push_back(std::make_unique<FakeProvider>("App", records, &asked));
        out.push_back(std::make_unique<FakeProvider>("More", records, &asked));
        return out;
    }
    mutable int built = 0;
    mutable int asked = 0;
};

// Runs one frame into a throwaway scene and fails the calling test if the frame reports an error.
// The ASSERT returns only from this helper, not from the test.
void run(launch::FrameDriver& driver)
{
    scene::Scene scene;
    ASSERT_TRUE(driver.frame(scene).has_value());
}

TEST(FrameDriverLayout, ATreeBuiltForTheOtherFormIsRebuiltWithinTheFrame)
{
    // The driver takes ownership, and root stays usable only while the driver holds it.
    auto owned = std::make_unique<FormRoot>();
    FormRoot& root = *owned;
    launch::FrameDriver driver(std::move(owned), theme::Theme::dark(), 1.0);
    driver.set_viewport(1280, 800);
    run(driver);
    EXPECT_FALSE(root.built_compact);
    // A frame at 1280 wide builds the wide form and leaves nothing to redo, so no extra frame is
    // requested.
    EXPECT_FALSE(driver.wants_animation_frame());

    // Across the breakpoint and back, one frame each: the tree is right when the frame ends
    // and the loop has nothing left to do.
    for (const double width : {700.0, 1280.0, 700.0}) {
        driver.set_viewport(width, 800);
        run(driver);
        EXPECT_EQ(root.built_compact, width < 760.0) << width;
        EXPECT_FALSE(driver.wants_animation_frame()) << width;
    }
    // builds is read after the loop, so the next frame is compared against one that came with no
    // change of width.
    const int builds = root.builds;
    run(driver);
    EXPECT_EQ(root.builds, builds); // a settled tree is not built again
}

TEST(FrameDriverLayout, ALayoutThatNeverSettlesKeepsTheLoopRunningBoundedPerFrame)
{
    auto owned = std::make_unique<FormRoot>();
    FormRoot& root = *owned;
    root.never_settles = true;
    launch::FrameDriver driver(std::move(owned), theme::Theme::dark(), 1.0);
    driver.set_viewport(1280, 800);
    run(driver);
    // A layout that keeps asking for a new tree is held to a few builds within one frame instead
    // of looping for ever.
    EXPECT_LE(root.builds, 3);
    // The rebuild it still asks for is pending: the loop runs another frame unasked.
    EXPECT_TRUE(driver.wants_animation_frame());
    const int builds = root.builds;
    run(driver);
    EXPECT_GT(root.builds, builds);
}

TEST(PlatformSearch, AsksTheRootsProvidersAfreshWithinTheLimit)
{
    auto owned = std::make_unique<SearchRoot>();
    SearchRoot& root = *owned;
    launch::FrameDriver driver(std::move(owned), theme::Theme::dark(), 1.0);

    // A query of only spaces returns nothing and never reaches a provider.
    EXPECT_TRUE(driver.search("  ", 10).empty());
    EXPECT_EQ(root.asked, 0);

    // The limit counts across providers: App gives its three records, leaving one of the four for
    // More.
    auto found = driver.search("video", 4);
    EXPECT_EQ(root.built, 1);
    ASSERT_EQ(found.size(), 2u); // the provider that found nothing is left out
    EXPECT_EQ(found[0].provider, "App");
    EXPECT_EQ(found[0].results.size(), 3u);
    EXPECT_EQ(found[1].provider, "More");
    EXPECT_EQ(found[1].results.size(), 1u); // what the limit left

    // The result is thrown away; the call only shows that the providers are built again.
    static_cast<void>(driver.search("video", 100));
    EXPECT_EQ(root.built, 2); // a fresh set of providers for every search
}

TEST(LaunchErrorText, NamesTheKindAndQuotesTheMessage)
{
    // debug_string escapes the quotes inside the message, so the expected text carries them as
    // backslash-quote.
    const launch::LaunchError error {launch::LaunchError::Kind::Arguments, "unknown argument \"--help\""};
    EXPECT_EQ(orvo::debug::debug_string(error),
        "LaunchError { kind: Arguments, message: \"unknown argument \\\"--help\\\"\" }");
    EXPECT_EQ(launch::launch_error_kind_name(launch::LaunchError::Kind::Factory), "Factory");
    EXPECT_EQ(launch::launch_error_kind_name(launch::LaunchError::Kind::Window), "Window");
}

} // namespace

namespace {

// The environment variable set to the value (none unsets it) for the life of the object.
class ScopedEnv {
public:
    // Saves the current value, if there is one, before changing the variable, so the destructor
    // can put it back.
    ScopedEnv(const char* name, const char* value)
        : name_(name)
    {
        // A later setenv may overwrite the string getenv points to, so the value is copied into a
        // std::string first.
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        if (value != nullptr) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    // Restores the saved value, or unsets the variable if it had none before.
    ~ScopedEnv()
    {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    // Copying is removed so the variable is restored exactly once, by its single owner.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Held only as a pointer, so the name must outlive the object; the tests pass string literals.
    const char* name_;
    std::optional<std::string> old_;
};

// With no display server SDL would draw off screen, and the program would run with a window
// nobody sees: the launch ends at once with an error that says why.
TEST(LaunchRun, WithoutADisplayEndsWithAnErrorThatSaysSo)
{
    // The three variables that name a display server or a video driver are all unset. They return
    // to their old values, in reverse order, when the test ends.
    const ScopedEnv display("DISPLAY", nullptr);
    const ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
    const ScopedEnv driver("SDL_VIDEODRIVER", nullptr);
    launch::LaunchRecord record;
    record.application_id = "org.example.NoDisplay";
    bool built = false;
    // The factory only records that it ran. Its null root is never used, because the launch must
    // fail before anything is built.
    record.default_factory = [&built]() -> std::unique_ptr<launch::ApplicationRoot> {
        built = true;
        return nullptr;
    };
    const std::vector<std::string> arguments {"program"};
    const auto ran = launch::run(record, arguments);
    ASSERT_FALSE(ran.has_value());
    EXPECT_EQ(ran.error().kind, launch::LaunchError::Kind::Window);
    // The actual message is streamed on failure so its wording shows.
    EXPECT_NE(ran.error().message.find("no display"), std::string::npos) << ran.error().message;
    EXPECT_FALSE(built) << "nothing is built for a window that cannot show";
}

} // namespace
