#include "orvo/ui/presence/presence_ctx.hpp"

#include <cmath>

namespace orvo_ui::presence {

namespace {

// std::fmax and std::fmin return the other operand when one is NaN.
double overlap(double a0, double a1, double b0, double b1)
{
    const double extent = std::fmin(a1, b1) - std::fmax(a0, b0);
    return std::isnan(extent) ? 0.0 : std::fmax(extent, 0.0);
}

} // namespace

bool PresenceCtx::culls(const Rect& bounds) const
{
    if (!visible_) {
        return false;
    }
    const double w = overlap(bounds.x0, bounds.x1, visible_->x0, visible_->x1);
    const double h = overlap(bounds.y0, bounds.y1, visible_->y0, visible_->y1);
    return w * h == 0.0;
}

} // namespace orvo_ui::presence
