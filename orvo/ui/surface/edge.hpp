#pragma once

#include "orvo/ui/color/color.hpp"

namespace orvo_ui::surface {

// The border colour for a surface filled with the colour: a little lighter on a dark
// fill and a little darker on a light one, with the fill's opacity.
color::Color edge_on(const color::Color& fill);

} // namespace orvo_ui::surface
