#pragma once

#include "orvo/ui/color/color.hpp"

namespace orvo_ui::theme {

// Colours by role, corner radii, spacings, control sizes and the scale factor of one
// look of the interface. Lengths are in layout pixels before scaling.
struct Theme {
    using Color = color::Color;

    Color background; // the window behind everything
    Color chrome; // top bar and navigation rail
    Color hairline; // one-pixel separators on the chrome
    Color card; // raised cards and settings sections
    Color field; // text fields, pills and placeholders
    Color control; // buttons and hovered rows
    Color selected; // the fill of a chosen state (queued, selected chip)
    Color accent; // emphasised buttons and the selected rail entry
    Color brand; // the brand mark and screen icons
    Color danger; // destructive actions and failures
    Color success; // what worked (a saved change, a copied link)
    Color badge; // small round badges behind icons
    Color text_primary;
    Color text_secondary;
    Color pending; // "Connecting…" dot and text
    Color panel_ground; // floating panels such as the command palette
    Color panel_border;

    double radius = 10.0; // cards and rows
    double control_radius = 8.0; // buttons and fields
    double large_radius = 14.0; // large cards and the rail entries

    float spacing = 8.0f; // between items of a group
    float chip_spacing = 8.0f; // between chips and inside action buttons
    float bar_spacing = 14.0f; // between the groups of the top bar
    float page_padding = 24.0f; // around a page
    float control_padding_x = 16.0f; // horizontal padding of buttons
    float field_padding_x = 14.0f; // horizontal padding of fields

    float control_size = 40.0f; // square icon buttons
    float icon_size = 20.0f; // icons inside controls

    float base_factor = 1.0f; // layout pixels to device pixels before the UI scale
    float scale = 1.0f; // the UI scale; 1.5 and above is the hand-held form

    static Theme dark();
    static Theme light();
    static Theme high_contrast();
};

} // namespace orvo_ui::theme
