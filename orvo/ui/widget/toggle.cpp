/*
 * Paints an on/off switch and builds its accessibility node. A single position t, from 0 (off) to
 * 1 (on), blends the track from the theme's field colour to its accent and slides the knob between
 * the rounded ends. Hover tints the track, focus adds an outer ring and disabled halves the
 * opacity.
 */
#include "orvo/ui/widget/toggle.hpp"

#include "orvo/ui/surface/edge.hpp"

#include <algorithm>

namespace orvo_ui::widget {

namespace {

// Blends every channel linearly, including alpha: t 0 gives a, t 1 gives b and 0.5 gives the
// midpoint.
color::Color mix(const color::Color& a, const color::Color& b, float t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

} // namespace

void Toggle::paint(scene::Scene& scene, const theme::Theme& theme, const Rect& rect, bool on, bool hovered,
    bool focused, bool disabled, std::optional<float> progress)
{
    if (rect.is_empty()) {
        return;
    }
    // Without progress, t is 1 for on and 0 for off. A progress outside 0..1 is clamped.
    const float t = std::clamp(progress.value_or(on ? 1.0f : 0.0f), 0.0f, 1.0f);
    const double radius = rect.height() / 2.0;
    color::Color track = mix(theme.field, theme.accent, t);
    if (hovered && !disabled) {
        track = mix(track, theme.text_primary, 0.08f);
    }
    if (disabled) {
        track = track.with_alpha(track.a * 0.5f);
    }
    if (focused) {
        scene.stroke_rounded_rect(rect.inset(-2.5), radius + 2.5, 2.0, theme.accent);
    }
    scene.fill_rounded_rect(rect, radius, track);
    scene.stroke_rounded_rect(rect.inset(0.5), radius - 0.5, 1.0, surface::edge_on(track));
    // The knob's radius is 3 units less than half the track height. Its centre runs from radius
    // past the left edge to radius before the right edge, so a 40×20 track at x0 0 moves it from
    // 10 to 30.
    const double knob = radius - 3.0;
    const double left = rect.x0 + radius;
    const double right = rect.x1 - radius;
    const Point center {left + (right - left) * t, rect.y0 + radius};
    scene.fill_circle(
        center, knob, disabled ? color::Color::white().with_alpha(0.6f) : color::Color::white());
}

AccessNode toggle_accessibility(bool on, bool focused, bool enabled, std::optional<std::string> label)
{
    AccessNode node;
    node.role = Role::Switch;
    node.name = std::move(label);
    node.toggled = on;
    node.focusable = true;
    node.focused = focused;
    node.disabled = !enabled;
    return node;
}

} // namespace orvo_ui::widget
