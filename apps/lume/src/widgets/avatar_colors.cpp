/*
 * Picks a stable gradient pair from a name's FNV-1a hash, the second hue 36 degrees on and darker.
 */
#include "widgets/avatar_colors.hpp"

#include "orvo/base/fnv.hpp"
#include "orvo/ui/color/hsl.hpp"

#include <cmath>

namespace widgets {

std::pair<orvo_ui::color::Color, orvo_ui::color::Color> avatar_colors(std::string_view name)
{
    const double hue = static_cast<double>(orvo::fnv1a32(name) % 360u);
    // fmod wraps the second hue: a first hue of 340 gives 16.
    return {orvo_ui::color::from_hsl(hue, 0.55, 0.42),
        orvo_ui::color::from_hsl(std::fmod(hue + 36.0, 360.0), 0.5, 0.28)};
}

} // namespace widgets
