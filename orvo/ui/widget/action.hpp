#pragma once

#include "orvo/ui/input/key.hpp"

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

namespace orvo_ui::widget {

// Actions that assistive technology (or a shortcut layer) asks of a widget. The numbers
// are part of the interface: Click (0) is the default activation, Toggle (2) flips a switch.
enum class AccessAction : std::uint8_t {
    Click = 0,
    Focus = 1,
    Toggle = 2,
    Blur = 3,
};

// A synthesized key stroke, named by an identifier of the form
// "orvo.key-action:press:Control/k" (the kind, then '/'-separated parts: modifier names
// "Control", "Shift", "Alt", "Super", and exactly one key: a named key such as "Enter" or
// a single character).
struct KeyAction {
    enum class Kind : std::uint8_t { Press, Release };
    Kind kind = Kind::Press;
    input::Modifiers modifiers;
    input::Key key;

    friend bool operator==(const KeyAction&, const KeyAction&) = default;
};

using Action = std::variant<AccessAction, KeyAction>;

inline constexpr std::string_view kKeyActionPrefix = "orvo.key-action:";

// The key action of an identifier, or none when it is not a well-formed key-action id.
std::optional<KeyAction> parse_key_action_id(std::string_view id);

} // namespace orvo_ui::widget
