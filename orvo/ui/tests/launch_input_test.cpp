#include "orvo/ui/launch/launch_args.hpp"
#include "orvo/ui/launch/sdl_input.hpp"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace orvo_ui;
using input::NamedKey;

TEST(SdlInput, KeysMapOntoTheNamedKeyNumbers)
{
    struct Case {
        SDL_Keycode sdl;
        bool shift;
        input::Key key;
    };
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
        EXPECT_EQ(launch::translate_sdl_key(c.sdl, c.shift), c.key) << c.sdl;
    }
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
    SDL_Event e {};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.preciseY = 2.0f; // away from the user: up the content
    e.wheel.mouseX = 10;
    e.wheel.mouseY = 20;
    const auto wheel = std::get<input::Wheel>(*launch::translate_sdl_event(e, 2.0));
    EXPECT_EQ(wheel.dy, -2.0);
    EXPECT_EQ(wheel.position, Point(20, 40));

    e = {};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_k;
    e.key.keysym.mod = KMOD_LCTRL | KMOD_LSHIFT;
    e.key.repeat = 1;
    const auto key = std::get<input::KeyPress>(*launch::translate_sdl_event(e, 1.0));
    EXPECT_EQ(key.key, input::Key::character("K"));
    EXPECT_TRUE(key.modifiers.ctrl && key.modifiers.shift && !key.modifiers.alt);
    EXPECT_TRUE(key.repeat);

    e = {};
    e.type = SDL_TEXTEDITING;
    std::strcpy(e.edit.text, "日本語");
    e.edit.start = 2; // characters
    EXPECT_EQ(std::get<input::TextPreedit>(*launch::translate_sdl_event(e, 1.0)).cursor, 6u);

    e = {};
    e.type = SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 3;
    e.button.y = 4;
    const auto release = std::get<input::PointerRelease>(*launch::translate_sdl_event(e, 1.5));
    EXPECT_EQ(release.button, input::PointerButton::Primary);
    EXPECT_EQ(release.position, Point(4.5, 6));
}

TEST(LaunchArgs, DeclaredFlagsOptionsAndTheWindowSize)
{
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

    for (const auto& bad : std::vector<std::vector<std::string>> {
             {"--unknown"},
             {"--route"},
             {"--window-size", "640"},
             {"--window-size=0x480"},
             {"--window-size=640x480x2"},
             {"positional"},
         }) {
        const auto result = parse(bad);
        ASSERT_FALSE(result) << bad[0];
        EXPECT_EQ(result.error().kind, launch::LaunchError::Kind::Arguments);
    }
}

} // namespace
