/*
 * Each frame colour is read straight from one theme field; none is derived or blended here.
 */
#include "orvo/ui/chrome/shell.hpp"

namespace orvo_ui::chrome::shell {

color::Color chrome_hairline(const theme::Theme& theme)
{
    return theme.hairline;
}

color::Color panel_ground(const theme::Theme& theme)
{
    return theme.panel_ground;
}

color::Color panel_border(const theme::Theme& theme)
{
    return theme.panel_border;
}

} // namespace orvo_ui::chrome::shell
