#pragma once

#include "orvo/ui/color/color.hpp"
#include "orvo/ui/theme/theme.hpp"

// Colours of the window's frame: the chrome around the pages and the panels that float
// above them. Screens take these rather than reading theme roles themselves, so the
// frame looks the same wherever it is drawn.
namespace orvo_ui::chrome::shell {

// The one-unit border along the top bar and the navigation rail.
color::Color chrome_hairline(const theme::Theme& theme);
// The fill of a floating panel, such as the card of the command palette.
color::Color panel_ground(const theme::Theme& theme);
// The one-unit border around a floating panel.
color::Color panel_border(const theme::Theme& theme);

} // namespace orvo_ui::chrome::shell
