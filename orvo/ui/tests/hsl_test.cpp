/*
 * Checks from_hsl against known colours, with hue in degrees and saturation and lightness from 0
 * to 1, comparing the result with Color::rgb after each channel is rounded to eight bits.
 */
#include "orvo/ui/color/hsl.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using orvo_ui::color::Color;
using orvo_ui::color::from_hsl;

TEST(FromHsl, StandardColoursRoundedToEightBits)
{
    struct Case {
        double hue;
        double saturation;
        double lightness;
        std::uint32_t rgb;
    };
    // At lightness 0.25 full blue reaches 0.5 of 255, which is 127.5 and rounds to 0x80; grey at
    // lightness 0.5 rounds the same way.
    const Case cases[] = {
        {0, 1, 0.5, 0xff0000},
        {120, 1, 0.5, 0x00ff00},
        {240, 1, 0.25, 0x000080},
        {60, 1, 0.5, 0xffff00},
        {300, 1, 0.5, 0xff00ff},
        {30, 0, 0.5, 0x808080},
        {200, 0.5, 0, 0x000000},
        {200, 0.5, 1, 0xffffff},
        // Hues outside one turn wrap around.
        {360, 1, 0.5, 0xff0000},
        {480, 1, 0.5, 0x00ff00},
        {-120, 1, 0.5, 0x0000ff},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(from_hsl(c.hue, c.saturation, c.lightness), Color::rgb(c.rgb)) << c.hue;
    }
}

} // namespace
