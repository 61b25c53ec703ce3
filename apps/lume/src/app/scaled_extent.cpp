#include "app/scaled_extent.hpp"

#include <algorithm>
#include <cmath>

namespace app {

double scaled_extent(double length, bool unscaled, const orvo_ui::theme::Theme& theme)
{
    double pixels = length * static_cast<double>(theme.base_factor);
    if (!unscaled && std::isfinite(theme.scale)) {
        pixels *= std::max(1.0, static_cast<double>(theme.scale));
    }
    return pixels;
}

} // namespace app
