#pragma once

#include "orvo/ui/geometry/rect.hpp"
#include "orvo/ui/scene/scene.hpp"
#include "orvo/ui/theme/theme.hpp"
#include "orvo/ui/widget/access_node.hpp"

#include <optional>
#include <string>

namespace orvo_ui::widget {

// The look of an on/off switch: a pill-shaped track with a round knob at the end that
// matches the state. Widgets that own such a state paint it with this.
struct Toggle {
    // progress: where an animated knob is between off (0) and on (1); none draws the
    // settled state.
    static void paint(scene::Scene& scene, const theme::Theme& theme, const Rect& rect, bool on, bool hovered,
        bool focused, bool disabled, std::optional<float> progress);
};

// The accessibility node of a switch.
AccessNode toggle_accessibility(bool on, bool focused, bool enabled, std::optional<std::string> label);

} // namespace orvo_ui::widget
