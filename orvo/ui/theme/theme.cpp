/*
 * Builds the three stock looks; each factory sets all seventeen colour roles, and only
 * high_contrast also changes a length, so radii, spacings, sizes and scale otherwise come from the
 * defaults in theme.hpp.
 */
#include "orvo/ui/theme/theme.hpp"

namespace orvo_ui::theme {

using color::Color;

// A colour role added to Theme must be set here and in the other two factories, or it stays a
// default-constructed Color.
Theme Theme::dark()
{
    Theme t;
    t.background = Color::rgb(0x0f1115);
    t.chrome = Color::rgb(0x15181e);
    t.hairline = Color::rgb(0x262a33);
    t.card = Color::rgb(0x1a1e25);
    t.field = Color::rgb(0x20242c);
    t.control = Color::rgb(0x252a33);
    t.selected = Color::rgb(0x2f6fed);
    t.accent = Color::rgb(0x3b82f6);
    t.brand = Color::rgb(0xef4444);
    t.danger = Color::rgb(0xf87171);
    t.success = Color::rgb(0x4ade80);
    t.badge = Color::rgb(0x2a2f3a);
    t.text_primary = Color::rgb(0xeef1f5);
    t.text_secondary = Color::rgb(0xa3abb8);
    t.pending = Color::rgb(0xf59e0b);
    t.panel_ground = Color::rgb(0x1b1f27);
    t.panel_border = Color::rgb(0x343a46);
    return t;
}

// Lengths and scale match dark(), so the two looks differ in colour only.
Theme Theme::light()
{
    Theme t;
    t.background = Color::rgb(0xf6f7f9);
    t.chrome = Color::rgb(0xffffff);
    t.hairline = Color::rgb(0xe3e6eb);
    t.card = Color::rgb(0xffffff);
    t.field = Color::rgb(0xeef0f3);
    t.control = Color::rgb(0xe6e9ee);
    t.selected = Color::rgb(0x1d4ed8);
    t.accent = Color::rgb(0x2563eb);
    t.brand = Color::rgb(0xdc2626);
    t.danger = Color::rgb(0xb91c1c);
    t.success = Color::rgb(0x15803d);
    t.badge = Color::rgb(0xe8ebf0);
    t.text_primary = Color::rgb(0x14171c);
    t.text_secondary = Color::rgb(0x565e6b);
    t.pending = Color::rgb(0xb45309);
    t.panel_ground = Color::rgb(0xffffff);
    t.panel_border = Color::rgb(0xd5d9e0);
    return t;
}

// Besides colours, tightens the corner radii: cards from 10 to 6, controls from 8 to 4, large
// cards from 14 to 8.
Theme Theme::high_contrast()
{
    Theme t;
    t.background = Color::rgb(0x000000);
    t.chrome = Color::rgb(0x000000);
    t.hairline = Color::rgb(0xffffff);
    t.card = Color::rgb(0x000000);
    t.field = Color::rgb(0x0a0a0a);
    t.control = Color::rgb(0x1a1a1a);
    // Selected and accent share one value here, while dark and light give them different ones.
    t.selected = Color::rgb(0xffff00);
    t.accent = Color::rgb(0xffff00);
    t.brand = Color::rgb(0x00ffff);
    t.danger = Color::rgb(0xff6b6b);
    t.success = Color::rgb(0x00ff66);
    t.badge = Color::rgb(0x1a1a1a);
    t.text_primary = Color::rgb(0xffffff);
    t.text_secondary = Color::rgb(0xe0e0e0);
    t.pending = Color::rgb(0xffd000);
    t.panel_ground = Color::rgb(0x000000);
    t.panel_border = Color::rgb(0xffffff);
    t.radius = 6.0;
    t.control_radius = 4.0;
    t.large_radius = 8.0;
    return t;
}

} // namespace orvo_ui::theme
