#pragma once

#include "orvo/ui/geometry/rect.hpp"

#include <optional>

namespace orvo_ui::presence {

// What of the tree is on screen while drawing. A context with a visible rectangle lets
// widgets skip drawing what lies outside it.
class PresenceCtx {
public:
    // No visible rectangle: nothing is culled.
    static PresenceCtx empty() { return PresenceCtx {}; }
    static PresenceCtx with_visible(const Rect& visible)
    {
        PresenceCtx ctx;
        ctx.visible_ = visible;
        return ctx;
    }

    const std::optional<Rect>& visible() const { return visible_; }

    // True when the bounds share no area with the visible rectangle (touching along an
    // edge counts as no area); false without a visible rectangle.
    bool culls(const Rect& bounds) const;

private:
    std::optional<Rect> visible_;
};

} // namespace orvo_ui::presence
