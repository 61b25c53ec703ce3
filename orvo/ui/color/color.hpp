#pragma once

#include <cstdint>

namespace orvo_ui::color {

// A straight (not premultiplied) sRGB colour with components from 0 to 1.
struct Color {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 1.0f;

    // From 0xRRGGBB, opaque.
    static constexpr Color rgb(std::uint32_t hex)
    {
        return Color {static_cast<float>((hex >> 16) & 0xff) / 255.0f,
            static_cast<float>((hex >> 8) & 0xff) / 255.0f, static_cast<float>(hex & 0xff) / 255.0f, 1.0f};
    }
    static constexpr Color white() { return {1.0f, 1.0f, 1.0f, 1.0f}; }
    static constexpr Color black() { return {0.0f, 0.0f, 0.0f, 1.0f}; }

    constexpr Color with_alpha(float alpha) const { return {r, g, b, alpha}; }

    friend bool operator==(const Color&, const Color&) = default;
};

} // namespace orvo_ui::color
