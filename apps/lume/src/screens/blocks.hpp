#pragma once

#include "orvo/ui/color/color.hpp"
#include "orvo/ui/theme/theme.hpp"
#include "orvo/ui/widget/scrollable.hpp"
#include "orvo/ui/widget/text.hpp"
#include "widgets/flex.hpp"
#include "widgets/size_spec.hpp"
#include "widgets/surface_style.hpp"

#include <utility>

// The small building blocks every screen is made of. Builders are plain functions of the
// theme and the values to show; they return widgets by value. UI thread only.
namespace screens {

// The scale factor from which the interface takes its hand-held form.
inline constexpr float kHandheldScale = 1.5f;

// True when the theme asks for the hand-held form (scale factor 1.5 or more).
[[nodiscard]] bool handheld(const orvo_ui::theme::Theme& theme);

// A surface filled with the colour, bordered in `orvo_ui::surface::edge_on` of it (width 1),
// with the corner radius.
[[nodiscard]] widgets::SurfaceStyle surface_of(const orvo_ui::color::Color& fill, double radius);
// A fill with rounded corners and no border.
[[nodiscard]] widgets::SurfaceStyle fill_of(const orvo_ui::color::Color& fill, double radius);
// The raised card colour with the theme's large radius.
[[nodiscard]] widgets::SurfaceStyle card_surface(const orvo_ui::theme::Theme& theme);
// The field colour with the control radius.
[[nodiscard]] widgets::SurfaceStyle field_surface(const orvo_ui::theme::Theme& theme);
// The control colour with the control radius.
[[nodiscard]] widgets::SurfaceStyle control_surface(const orvo_ui::theme::Theme& theme);

// An empty row of a fixed size.
[[nodiscard]] widgets::Flex fixed_box(float width, float height);
// An empty row that grows into the free space.
[[nodiscard]] widgets::Flex spacer();
// A full-width empty row of the height.
[[nodiscard]] widgets::Flex vertical_space(float height);
// A full-width row one unit high in the edge colour of `color`.
[[nodiscard]] widgets::Flex divider(const orvo_ui::color::Color& color);
// The divider of the theme's chrome colour.
[[nodiscard]] widgets::Flex hairline(const orvo_ui::theme::Theme& theme);

// A page of bounded width (`with_max_width`) in the middle of a wider window rather than
// at its left edge.
[[nodiscard]] widgets::Flex centered(widgets::Flex page);

// Layout pixels per wheel notch and arrow key on a page.
inline constexpr float kWheelStep = 56.0f;

// The page column in the standard scroller (`kWheelStep` per notch, glide 0.92, page keys 0.9).
[[nodiscard]] orvo_ui::widget::Scrollable scroll_page(widgets::Flex page);

// A full-width page column with the padding and a gap of 18; its items take its width.
[[nodiscard]] widgets::Flex page_column(float padding);

// A box around a text that may shrink below the text's natural width (with the shrink
// weight); the text then wraps or ends in its ellipsis inside the box instead of spilling.
[[nodiscard]] widgets::Flex shrinkable(orvo_ui::widget::Text text, float shrink = 1.0f);

// The grey bar of a loading placeholder: an empty row of the width and height in the
// field colour with the corner radius.
[[nodiscard]] widgets::Flex skeleton_block(
    const orvo_ui::theme::Theme& theme, widgets::SizeSpec width, float height, double radius);

} // namespace screens

namespace ui {

// The colour and its readable text colour.
[[nodiscard]] std::pair<orvo_ui::color::Color, orvo_ui::color::Color> with_contrast_color(
    const orvo_ui::color::Color& color);

} // namespace ui
