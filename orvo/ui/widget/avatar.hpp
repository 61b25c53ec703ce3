#pragma once

#include "orvo/ui/color/color.hpp"
#include "orvo/ui/geometry/rect.hpp"
#include "orvo/ui/scene/scene.hpp"
#include "orvo/ui/text/text_renderer.hpp"

#include <string_view>

namespace orvo_ui::widget {

// A round avatar that shows initials on a colour derived from them, for people and
// channels without a picture.
struct Avatar {
    // The same initials always give the same colour, dark enough for white text.
    static color::Color color_for_initials(std::string_view initials);
    // Fills the circle inscribed in the rectangle and centres the initials on it in white.
    static void draw_at(scene::Scene& scene, text::TextRenderer& text, const Rect& rect,
        std::string_view initials, const color::Color& color);
};

} // namespace orvo_ui::widget
