/*
 * Turns SDL events into the interface's input events and keys, scaling pointer positions by the
 * window's device-pixel factor. translate_sdl_event dispatches on the event type, and its key
 * cases go through translate_sdl_key, which looks a key up in a fixed table of named keys before
 * treating it as a character. Each mapping returns none for anything it has no counterpart for, so
 * the caller can drop those events without further checks.
 */
#include "orvo/ui/launch/sdl_input.hpp"

#include "orvo/base/utf8.hpp"
#include "orvo/ui/widget/pointer_clip.hpp"

#include <array>
#include <utility>

namespace orvo_ui::launch {

namespace {

using input::NamedKey;

// Left and right modifier keys, and the three Enter keys, fold onto one named key each. A key
// found here is never read as a character.
constexpr std::array<std::pair<SDL_Keycode, NamedKey>, 25> kNamedKeys {{
    {SDLK_RETURN, NamedKey::Enter},
    {SDLK_KP_ENTER, NamedKey::Enter},
    {SDLK_RETURN2, NamedKey::Enter},
    {SDLK_TAB, NamedKey::Tab},
    {SDLK_SPACE, NamedKey::Space},
    {SDLK_DOWN, NamedKey::ArrowDown},
    {SDLK_LEFT, NamedKey::ArrowLeft},
    {SDLK_RIGHT, NamedKey::ArrowRight},
    {SDLK_UP, NamedKey::ArrowUp},
    {SDLK_END, NamedKey::End},
    {SDLK_HOME, NamedKey::Home},
    {SDLK_PAGEDOWN, NamedKey::PageDown},
    {SDLK_PAGEUP, NamedKey::PageUp},
    {SDLK_BACKSPACE, NamedKey::Backspace},
    {SDLK_DELETE, NamedKey::Delete},
    {SDLK_INSERT, NamedKey::Insert},
    {SDLK_ESCAPE, NamedKey::Escape},
    {SDLK_AC_BACK, NamedKey::BrowserBack},
    {SDLK_AC_FORWARD, NamedKey::BrowserForward},
    {SDLK_LALT, NamedKey::Alt},
    {SDLK_RALT, NamedKey::Alt},
    {SDLK_LCTRL, NamedKey::Control},
    {SDLK_RCTRL, NamedKey::Control},
    {SDLK_LSHIFT, NamedKey::Shift},
    {SDLK_RSHIFT, NamedKey::Shift},
}};

// Each flag is set if either side's key is down, since KMOD_CTRL, KMOD_SHIFT, KMOD_ALT and
// KMOD_GUI each cover both left and right.
input::Modifiers modifiers_of(Uint16 mod)
{
    return input::Modifiers {
        .ctrl = (mod & KMOD_CTRL) != 0,
        .shift = (mod & KMOD_SHIFT) != 0,
        .alt = (mod & KMOD_ALT) != 0,
        .super = (mod & KMOD_GUI) != 0,
    };
}

// Buttons other than these five give none, and translate_sdl_event then drops the press or
// release.
std::optional<input::PointerButton> button_of(Uint8 button)
{
    switch (button) {
    case SDL_BUTTON_LEFT:
        return input::PointerButton::Primary;
    case SDL_BUTTON_RIGHT:
        return input::PointerButton::Secondary;
    case SDL_BUTTON_MIDDLE:
        return input::PointerButton::Middle;
    case SDL_BUTTON_X1:
        return input::PointerButton::Back;
    case SDL_BUTTON_X2:
        return input::PointerButton::Forward;
    default:
        break;
    }
    return std::nullopt;
}

// SDL counts the composition's cursor in characters; the interface counts bytes.
std::size_t byte_offset(std::string_view text, int characters)
{
    // Decoding stops at the end of the text even if more characters are asked for. For example,
    // with "é" (two bytes) and characters 1 the offset is 2, and with characters 5 it is still 2.
    std::size_t at = 0;
    for (int i = 0; i < characters && at < text.size(); ++i) {
        at += orvo::utf8::decode(text, at).length;
    }
    return at;
}

} // namespace

std::optional<input::Key> translate_sdl_key(SDL_Keycode key, bool shift)
{
    for (const auto& [sdl, named] : kNamedKeys) {
        if (sdl == key) {
            return input::Key::named(named);
        }
    }
    // Printable keys carry their code point; SDL reports the unshifted one.
    if (key >= 0x21 && key < 0x7F) {
        char c = static_cast<char>(key);
        if (shift && c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
        return input::Key::character(std::string(1, c));
    }
    // Keycodes that carry SDLK_SCANCODE_MASK stand for keys with no character, so they are left
    // out. Everything else from U+00A0 up to the last Unicode code point is encoded as UTF-8.
    if (key >= 0xA0 && key < 0x110000 && (key & SDLK_SCANCODE_MASK) == 0) {
        std::string text;
        orvo::utf8::append(text, static_cast<char32_t>(key));
        return input::Key::character(std::move(text));
    }
    return std::nullopt;
}

std::optional<input::Event> translate_sdl_event(const SDL_Event& event, double scale)
{
    // Positions are scaled from window points to device pixels. With scale 2.0, a motion at (100,
    // 40) becomes (200, 80).
    auto at = [scale](double x, double y) { return Point {x * scale, y * scale}; };
    switch (event.type) {
    case SDL_MOUSEMOTION:
        return input::PointerMove {at(event.motion.x, event.motion.y)};
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        const auto button = button_of(event.button.button);
        if (!button) {
            return std::nullopt;
        }
        const Point position = at(event.button.x, event.button.y);
        if (event.type == SDL_MOUSEBUTTONDOWN) {
            return input::PointerPress {*button, position};
        }
        return input::PointerRelease {*button, position};
    }
    case SDL_MOUSEWHEEL: {
        // A flipped wheel reports the opposite sign, so multiplying by flip turns it back to the
        // physical direction. For example, preciseY 1 gives dy -1 on a normal wheel and dy 1 on a
        // flipped one.
        const double flip = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0 : 1.0;
        // SDL's positive y scrolls up, away from the user; the interface's positive dy
        // moves down the content.
        return input::Wheel {event.wheel.preciseX * flip, -event.wheel.preciseY * flip, false,
            at(event.wheel.mouseX, event.wheel.mouseY)};
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const input::Modifiers modifiers = modifiers_of(event.key.keysym.mod);
        // Shift is passed on so that letters come out upper case. Keys with no translation drop
        // both the press and the release.
        auto key = translate_sdl_key(event.key.keysym.sym, modifiers.shift);
        if (!key) {
            return std::nullopt;
        }
        if (event.type == SDL_KEYDOWN) {
            // A nonzero repeat marks an auto-repeated press held down by the user.
            return input::KeyPress {std::move(*key), modifiers, event.key.repeat != 0};
        }
        return input::KeyRelease {std::move(*key), modifiers};
    }
    case SDL_TEXTINPUT:
        return input::TextCommit {std::string(event.text.text)};
    case SDL_TEXTEDITING: {
        std::string text(event.edit.text);
        // The cursor is converted from characters to a byte offset into the preedit text.
        const std::size_t cursor = byte_offset(text, event.edit.start);
        return input::TextPreedit {std::move(text), cursor};
    }
    case SDL_WINDOWEVENT:
        // When the pointer leaves the window, it is reported as moved to widget::kOutsidePoint.
        // Every other window event is not input and gives none.
        if (event.window.event == SDL_WINDOWEVENT_LEAVE) {
            return input::PointerMove {widget::kOutsidePoint};
        }
        break;
    default:
        break;
    }
    return std::nullopt;
}

} // namespace orvo_ui::launch
