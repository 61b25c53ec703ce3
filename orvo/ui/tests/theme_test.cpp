/*
 * Checks the contrast helpers against fixed values. It then requires each built-in theme's text
 * colors to clear set contrast floors on every surface the theme names. Finally it requires the
 * edge from edge_on to stand apart from its fill while keeping the fill's alpha.
 */
#include "orvo/ui/color/contrast.hpp"
#include "orvo/ui/surface/edge.hpp"
#include "orvo/ui/theme/theme.hpp"

#include <gtest/gtest.h>

namespace {

using orvo_ui::color::Color;
using orvo_ui::color::contrast_ratio;
using orvo_ui::color::readable_text_color;
using orvo_ui::theme::Theme;

TEST(Contrast, KnownRatios)
{
    EXPECT_NEAR(contrast_ratio(Color::black(), Color::white()), 21.0, 1e-9);
    EXPECT_NEAR(contrast_ratio(Color::white(), Color::white()), 1.0, 1e-9);
    // #777777 on white is the classic 4.48:1.
    EXPECT_NEAR(contrast_ratio(Color::rgb(0x777777), Color::white()), 4.48, 0.01);
    // Swapping the two colors must give the identical ratio.
    EXPECT_DOUBLE_EQ(contrast_ratio(Color::rgb(0x3b82f6), Color::black()),
        contrast_ratio(Color::black(), Color::rgb(0x3b82f6)));
}

TEST(Contrast, ReadableTextColor)
{
    EXPECT_EQ(readable_text_color(Color::rgb(0x000000)), Color::white());
    EXPECT_EQ(readable_text_color(Color::rgb(0xffff00)), Color::black());
    EXPECT_EQ(readable_text_color(Color::rgb(0x1d4ed8)), Color::white());
    // Around the grey where both contrasts are equal (#767676): darker takes white,
    // lighter takes black.
    EXPECT_EQ(readable_text_color(Color::rgb(0x757575)), Color::white());
    EXPECT_EQ(readable_text_color(Color::rgb(0x777777)), Color::black());
}

TEST(Theme, TextIsLegibleOnEverySurface)
{
    for (const Theme& t : {Theme::dark(), Theme::light(), Theme::high_contrast()}) {
        // Primary text needs 7.0 and secondary text 4.5 on each of these six grounds.
        for (const Color& ground : {t.background, t.chrome, t.card, t.field, t.control, t.panel_ground}) {
            EXPECT_GE(contrast_ratio(t.text_primary, ground), 7.0);
            EXPECT_GE(contrast_ratio(t.text_secondary, ground), 4.5);
        }
        // Text on the accent and selected fills comes from readable_text_color, so its pick must
        // clear 4.5 as well.
        EXPECT_GE(contrast_ratio(readable_text_color(t.accent), t.accent), 4.5);
        EXPECT_GE(contrast_ratio(readable_text_color(t.selected), t.selected), 4.5);
    }
    // High contrast asks far more of secondary text than the shared 4.5 floor.
    EXPECT_GE(contrast_ratio(Theme::high_contrast().text_secondary, Theme::high_contrast().background), 15.0);
}

TEST(Surface, EdgeStandsOffTheFill)
{
    // The half-transparent fill checks that edge_on keeps the alpha rather than making the edge
    // opaque.
    for (const Color& fill :
        {Color::rgb(0x1a1e25), Color::rgb(0xffffff), Color::rgb(0x3b82f6).with_alpha(0.5f)}) {
        const Color edge = orvo_ui::surface::edge_on(fill);
        // A ratio above 1.1 only requires a visible step, not legibility.
        EXPECT_GT(contrast_ratio(edge, fill), 1.1);
        EXPECT_EQ(edge.a, fill.a);
    }
}

} // namespace
