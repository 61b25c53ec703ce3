#pragma once

#include "orvo/ui/theme/theme.hpp"

namespace app {

// A length in layout units as pixels: times the theme's base factor and, unless
// `unscaled`, times its UI scale (never below 1). A UI scale that is not finite counts
// as absent.
[[nodiscard]] double scaled_extent(double length, bool unscaled, const orvo_ui::theme::Theme& theme);

} // namespace app
