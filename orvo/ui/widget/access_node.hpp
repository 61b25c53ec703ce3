#pragma once

#include "orvo/ui/geometry/rect.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace orvo_ui::widget {

// Accessibility roles. The numbers are part of the interface and never change.
enum class Role : std::uint16_t {
    Unknown = 0,
    Window = 1,
    ScrollView = 2,
    Label = 5,
    TextInput = 8,
    SearchInput = 9,
    Switch = 12,
    Navigation = 14,
    Button = 17,
    Image = 31,
};

// What assistive technology is told about one widget.
struct AccessNode {
    Role role = Role::Unknown;
    std::optional<std::string> name;
    std::optional<std::string> description;
    // A live status line, such as the newest notice of a window.
    std::optional<std::string> status;
    // The text a field holds.
    std::optional<std::string> value;
    Rect bounds;
    bool focusable = false;
    bool focused = false;
    bool disabled = false;
    bool busy = false;
    // For switches: the state shown.
    std::optional<bool> toggled;

    AccessNode with_name(std::string text) &&
    {
        name = std::move(text);
        return std::move(*this);
    }
    AccessNode with_description(std::string text) &&
    {
        description = std::move(text);
        return std::move(*this);
    }

    friend bool operator==(const AccessNode&, const AccessNode&) = default;
};

} // namespace orvo_ui::widget
