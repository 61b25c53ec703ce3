#pragma once

#include <cstdint>

namespace orvo_ui::widget {

// Pointer cursors in the order of the CSS cursor keywords. The numbers are part of the
// interface: Pointer (3) is the hand over actionable elements, Text (8) the I-beam.
enum class CursorShape : std::uint8_t {
    Default = 0,
    ContextMenu = 1,
    Help = 2,
    Pointer = 3,
    Progress = 4,
    Wait = 5,
    Cell = 6,
    Crosshair = 7,
    Text = 8,
    VerticalText = 9,
    Alias = 10,
    Copy = 11,
    Move = 12,
    NoDrop = 13,
    NotAllowed = 14,
};

} // namespace orvo_ui::widget
