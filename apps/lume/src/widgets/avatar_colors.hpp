#pragma once

#include "orvo/ui/color/color.hpp"

#include <string_view>
#include <utility>

namespace widgets {

// The two colours of a placeholder gradient for a name: the same name always gives the
// same pair, the second a darker neighbour of the first.
[[nodiscard]] std::pair<orvo_ui::color::Color, orvo_ui::color::Color> avatar_colors(std::string_view name);

} // namespace widgets
