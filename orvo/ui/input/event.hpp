#pragma once

#include "orvo/ui/geometry/rect.hpp"
#include "orvo/ui/input/key.hpp"

#include <cstdint>
#include <string>
#include <variant>

namespace orvo_ui::input {

// Pointer positions are in device pixels of the window; widgets divide them by the
// display scale to compare them with their layout rectangles.

enum class PointerButton : std::uint8_t { Primary, Secondary, Middle, Back, Forward };

struct PointerMove {
    Point position;
};
struct PointerPress {
    PointerButton button = PointerButton::Primary;
    Point position;
};
struct PointerRelease {
    PointerButton button = PointerButton::Primary;
    Point position;
};
// Scrolling in lines (a wheel notch is one line) or, when precise, in layout pixels.
// Positive dy moves the view down the content, positive dx to the right.
struct Wheel {
    double dx = 0.0;
    double dy = 0.0;
    bool precise = false;
    Point position;
};
struct KeyPress {
    Key key;
    Modifiers modifiers;
    bool repeat = false;
};
struct KeyRelease {
    Key key;
    Modifiers modifiers;
};
// Text typed or committed by an input method.
struct TextCommit {
    std::string text;
};
// The input method's composition in progress (empty when it ends); cursor is a byte
// offset into the text.
struct TextPreedit {
    std::string text;
    std::size_t cursor = 0;
};

using Event = std::variant<PointerMove, PointerPress, PointerRelease, Wheel, KeyPress, KeyRelease, TextCommit,
    TextPreedit>;

// The position of a pointer event, or none for keyboard and text events.
inline const Point* pointer_position(const Event& event)
{
    if (const auto* e = std::get_if<PointerMove>(&event)) {
        return &e->position;
    }
    if (const auto* e = std::get_if<PointerPress>(&event)) {
        return &e->position;
    }
    if (const auto* e = std::get_if<PointerRelease>(&event)) {
        return &e->position;
    }
    if (const auto* e = std::get_if<Wheel>(&event)) {
        return &e->position;
    }
    return nullptr;
}

} // namespace orvo_ui::input
