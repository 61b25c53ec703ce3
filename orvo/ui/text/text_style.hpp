#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace orvo_ui::text {

enum class FontWeight : std::uint8_t { Regular, Medium, Semibold, Bold };
enum class Overflow : std::uint8_t { Clip, Ellipsis };

// How a text is shaped. Sizes are in layout pixels. The family is pinned to a font that
// setup installs, so measurements are the same on every machine.
struct TextStyle {
    static constexpr const char* kDefaultFamily = "DejaVu Sans";

    std::string family = kDefaultFamily;
    float size = 14.0f;
    FontWeight weight = FontWeight::Regular;
    // A multiple of the font size; 0 keeps the font's own line spacing.
    float line_height = 0.0f;
    // Lines wrap at this width; none keeps the text on one line per paragraph.
    std::optional<float> wrap_width;
    // With a wrap width and Ellipsis, lines beyond max_lines (or a single line that is
    // too long, when max_lines is 1) end in "…".
    Overflow overflow = Overflow::Clip;
    int max_lines = 0; // 0: no limit

    friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

} // namespace orvo_ui::text
