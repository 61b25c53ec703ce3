/*
 * Builds the screens' buttons as Flex rows. Each row gets a resting and a hover surface from the
 * theme, an icon or text child, and either a click action that pushes a UiIntent onto the given
 * queue or, for the queue button, a control binding. The ink is chosen per button to stay legible
 * on its fill: the theme's primary text, the danger colour, or readable_text_color of the accent
 * or selection fill. Intents are taken by value and moved into the widget.
 */
#include "screens/buttons.hpp"

#include "action_tree/bindings.hpp"
#include "orvo/ui/color/contrast.hpp"
#include "orvo/ui/widget/icon_widget.hpp"
#include "screens/blocks.hpp"
#include "widgets/intent_title.hpp"
#include "widgets/text.hpp"

#include <fmt/format.h>

namespace screens {

using orvo_ui::icon::Icon;
using orvo_ui::widget::IconWidget;
using widgets::CrossAlign;
using widgets::Flex;
using widgets::MainAlign;
using widgets::SizeSpec;

Flex pill_button(const orvo_ui::theme::Theme& theme, const widgets::IntentQueue& queue, std::string_view id,
    std::string_view text, widgets::UiIntent intent, PillTone tone)
{
    widgets::SurfaceStyle rest = field_surface(theme);
    widgets::SurfaceStyle hover = control_surface(theme);
    orvo_ui::color::Color ink = theme.text_primary;
    // The danger tone swaps only the border and the ink. Both surfaces share that one border, so
    // hovering keeps the red outline while the fill still changes from field to control.
    if (tone == PillTone::Danger) {
        rest.border = widgets::SurfaceStyle::Border {1.0, theme.danger};
        hover.border = rest.border;
        ink = theme.danger;
    }
    // Padding is 13 horizontally and 8 vertically. A shrink of 0 stops the pill from being
    // squeezed, and the text is held to one line.
    return Flex::row()
        .with_id(std::string(id))
        .with_padding_each(13.0f, 8.0f, 13.0f, 8.0f)
        .with_main_align(MainAlign::Center)
        .with_shrink(0.0f)
        .with_surface(rest)
        .with_hover_surface(hover)
        .with_click_action(queue, std::move(intent))
        .with_label(std::string(text))
        .with_child(widgets::text_colored(text, 12.5f, ink).with_max_lines(1));
}

Flex icon_button(const orvo_ui::theme::Theme& theme, const widgets::IntentQueue& queue, Icon icon,
    widgets::UiIntent intent)
{
    // Width and height are both control_size, so the button stays square whatever the icon size.
    return Flex::row()
        .with_width(SizeSpec::length(theme.control_size))
        .with_height(SizeSpec::length(theme.control_size))
        .with_shrink(0.0f)
        .with_main_align(MainAlign::Center)
        .with_surface(field_surface(theme))
        .with_hover_surface(control_surface(theme))
        .with_click_action(queue, std::move(intent))
        .with_child(IconWidget(icon, theme.icon_size).with_color(theme.text_primary));
}

Flex action_button(const orvo_ui::theme::Theme& theme, const widgets::IntentQueue& queue,
    std::string_view text, std::optional<Icon> icon, widgets::UiIntent intent, Emphasis emphasis)
{
    // The common parts are set once, then the button is moved through each builder call to add
    // surfaces and children per case. Children appear in the order they are added, so the icon
    // comes before the text.
    Flex button = Flex::row()
                      .with_gap(theme.chip_spacing)
                      .with_padding_each(theme.control_padding_x, 9.0f, theme.control_padding_x, 9.0f)
                      .with_shrink(0.0f)
                      .with_click_action(queue, std::move(intent))
                      .with_label(std::string(text));
    orvo_ui::color::Color ink = theme.text_primary;
    // The emphasised style uses the accent for both rest and hover, so it does not change on
    // hover. Its ink comes from readable_text_color of that accent rather than from the theme's
    // text colour.
    if (emphasis == Emphasis::Emphasised) {
        const auto [fill, readable] = ui::with_contrast_color(theme.accent);
        ink = readable;
        button = std::move(button)
                     .with_surface(fill_of(fill, theme.control_radius))
                     .with_hover_surface(fill_of(fill, theme.control_radius));
    } else {
        button
            = std::move(button).with_surface(field_surface(theme)).with_hover_surface(control_surface(theme));
    }
    if (icon) {
        button = std::move(button).with_child(IconWidget(*icon, 16.0f).with_color(ink));
    }
    return std::move(button).with_child(widgets::text_colored(text, 14.0f, ink)
                                            .with_weight(orvo_ui::text::FontWeight::Medium)
                                            .with_max_lines(1));
}

Flex queue_button(const orvo_ui::theme::Theme& theme, const widgets::IntentQueue& intents,
    const model::Library& library, const model::Video& video)
{
    // The queued state picks the label and fill together. A queued video gets "In queue" on the
    // theme's selected colour, and its ink is computed from that fill.
    const bool queued = library.is_queued(video.id);
    const std::string_view text = queued ? "In queue" : "Add to queue";
    const orvo_ui::color::Color fill = queued ? theme.selected : theme.control;
    const orvo_ui::color::Color ink = orvo_ui::color::readable_text_color(fill);
    Flex button = Flex::row()
                      .with_padding_each(12.0f, 8.0f, 12.0f, 8.0f)
                      .with_gap(6.0f)
                      .with_shrink(0.0f)
                      .with_surface(surface_of(fill, theme.control_radius));
    // Activating it invokes the tree's queue action of the video rather than pushing an
    // intent; a video the tree has no resource for keeps the intent (which changes nothing).
    if (auto binding = action_tree::queue_binding(library, video.id)) {
        button = std::move(button).with_control(*binding);
    } else {
        // The intent carries the queued flag as it was when the button was built.
        button = std::move(button).with_click_action(
            intents, widgets::UiIntent {widgets::UiIntent::ToggleQueue {video.id, queued}});
    }
    // The accessible label extends the visible text, for example "Add to queue: shared watch
    // queue". The id is unique per video, made of "queue_btn_" followed by the video's id.
    return std::move(button)
        .with_label(fmt::format("{}: shared watch queue", text))
        .with_child(IconWidget(Icon::Queue, 16.0f).with_color(ink))
        .with_child(widgets::text_colored(text, 12.5f, ink).with_max_lines(1))
        .with_id(fmt::format("queue_btn_{}", video.id));
}

} // namespace screens
