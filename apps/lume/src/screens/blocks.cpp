/*
 * Holds the small widget and surface builders shared by the screens, each a pure function of the
 * theme or the values passed in. Surface helpers pair a fill either with a border derived from
 * that fill through edge_on or with no border. The themed variants only pick a theme colour and
 * radius and defer to surface_of. Layout helpers return Flex rows and columns with fixed lengths,
 * full width, or grow and shrink weights.
 */
#include "screens/blocks.hpp"

#include "orvo/ui/color/contrast.hpp"
#include "orvo/ui/surface/edge.hpp"

#include <cmath>

namespace screens {

using orvo_ui::color::Color;
using widgets::Flex;
using widgets::SizeSpec;
using widgets::SurfaceStyle;

bool handheld(const orvo_ui::theme::Theme& theme)
{
    // The comparison is inclusive, so a scale of exactly 1.5 already counts as hand-held.
    return theme.scale >= kHandheldScale;
}

SurfaceStyle surface_of(const Color& fill, double radius)
{
    // The border width is fixed at 1.0. Its colour is derived from the fill, so it follows
    // whatever colour a theme supplies.
    return SurfaceStyle {SurfaceStyle::Border {1.0, orvo_ui::surface::edge_on(fill)}, radius, fill};
}

SurfaceStyle fill_of(const Color& fill, double radius)
{
    return SurfaceStyle {std::nullopt, radius, fill};
}

SurfaceStyle card_surface(const orvo_ui::theme::Theme& theme)
{
    return surface_of(theme.card, theme.large_radius);
}

SurfaceStyle field_surface(const orvo_ui::theme::Theme& theme)
{
    return surface_of(theme.field, theme.control_radius);
}

SurfaceStyle control_surface(const orvo_ui::theme::Theme& theme)
{
    return surface_of(theme.control, theme.control_radius);
}

Flex fixed_box(float width, float height)
{
    // A shrink of 0 keeps the box at its given size even when the parent row runs out of room.
    return Flex::row()
        .with_width(SizeSpec::length(width))
        .with_height(SizeSpec::length(height))
        .with_shrink(0.0f);
}

Flex spacer()
{
    return Flex::row().with_grow(1.0f);
}

Flex vertical_space(float height)
{
    return Flex::row().with_width(SizeSpec::full()).with_height(SizeSpec::length(height));
}

Flex divider(const Color& color)
{
    // Drawn as a borderless fill in edge_on of the colour, so the line matches the border
    // surface_of puts on a surface of that same colour.
    return Flex::row()
        .with_width(SizeSpec::full())
        .with_height(SizeSpec::length(1.0f))
        .with_surface(fill_of(orvo_ui::surface::edge_on(color), 0.0));
}

Flex hairline(const orvo_ui::theme::Theme& theme)
{
    return divider(theme.chrome);
}

orvo_ui::widget::Scrollable scroll_page(Flex page)
{
    // A wheel notch scrolls three lines of text (56 px), as desktop toolkits do.
    return orvo_ui::widget::Scrollable::with_child(std::move(page), kWheelStep, 0.92f, 0.9f);
}

Flex centered(Flex page)
{
    return Flex::column()
        .with_width(SizeSpec::full())
        .with_cross_align(widgets::CrossAlign::Center)
        .with_child(std::move(page));
}

Flex page_column(float padding)
{
    return Flex::column()
        .with_width(SizeSpec::full())
        .with_padding(padding)
        .with_gap(18.0f)
        .with_cross_align(widgets::CrossAlign::Stretch);
}

Flex shrinkable(orvo_ui::widget::Text text, float shrink)
{
    // A minimum width of 0 lets the column become narrower than its text, and stretch hands the
    // text the column's width to wrap or truncate within.
    return Flex::column()
        .with_shrink(shrink)
        .with_min_width(0.0f)
        .with_cross_align(widgets::CrossAlign::Stretch)
        .with_child(std::move(text));
}

Flex skeleton_block(const orvo_ui::theme::Theme& theme, SizeSpec width, float height, double radius)
{
    // A shrink of 0 keeps the placeholder at its requested size in a crowded row instead of
    // letting it collapse.
    return Flex::row()
        .with_width(width)
        .with_height(SizeSpec::length(height))
        .with_shrink(0.0f)
        .with_surface(fill_of(theme.field, radius));
}

} // namespace screens

namespace ui {

std::pair<orvo_ui::color::Color, orvo_ui::color::Color> with_contrast_color(
    const orvo_ui::color::Color& color)
{
    // The input colour comes back unchanged as the first element, so callers can destructure the
    // fill and its ink in one step.
    return {color, orvo_ui::color::readable_text_color(color)};
}

} // namespace ui
