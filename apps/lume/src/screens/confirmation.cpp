/*
 * Builds the modal confirmation dialog: a full-window dark backdrop holding a card with the
 * question, the detail and two buttons. Both buttons come from one local helper and differ only in
 * the destructive styling and the intent they push into the shared intent queue. The dialog keeps
 * no state of its own beyond the `Confirmation` and theme passed in; every click becomes a
 * `CancelConfirmation` or a `ConfirmPending` intent.
 */
#include "screens/confirmation.hpp"

#include "orvo/ui/chrome/shell.hpp"
#include "screens/blocks.hpp"
#include "widgets/text.hpp"

namespace screens {

using widgets::CrossAlign;
using widgets::Flex;
using widgets::MainAlign;
using widgets::SizeSpec;
using widgets::UiIntent;

namespace {

// The accessible label is the visible text, so a screen reader names the button as it reads.
// Shrink 0 keeps the button at its text width when the row gets tight.
Flex dialog_button(const orvo_ui::theme::Theme& theme, const widgets::IntentQueue& intents,
    std::string_view id, std::string_view text, UiIntent intent, bool destructive)
{
    widgets::SurfaceStyle rest = field_surface(theme);
    widgets::SurfaceStyle hover = control_surface(theme);
    orvo_ui::color::Color ink = theme.text_primary;
    // A destructive button has the same danger border at rest and on hover, so only the fill
    // changes on hover; its text takes the danger colour too.
    if (destructive) {
        rest.border = widgets::SurfaceStyle::Border {1.0, theme.danger};
        hover.border = rest.border;
        ink = theme.danger;
    }
    return Flex::row()
        .with_id(std::string(id))
        .with_label(std::string(text))
        .with_padding_each(theme.control_padding_x, 9.0f, theme.control_padding_x, 9.0f)
        .with_main_align(MainAlign::Center)
        .with_shrink(0.0f)
        .with_surface(rest)
        .with_hover_surface(hover)
        .with_click_action(intents, std::move(intent))
        .with_child(widgets::text_colored(text, 14.0f, ink).with_max_lines(1));
}

} // namespace

Flex confirmation_dialog(
    const Confirmation& confirmation, const orvo_ui::theme::Theme& theme, const widgets::IntentQueue& intents)
{
    // The card is 94% of the width it is given, capped at 440: given 400 it is 376 wide, given 600
    // it is 440.
    widgets::SurfaceStyle card;
    card.fill = orvo_ui::chrome::shell::panel_ground(theme);
    card.border = widgets::SurfaceStyle::Border {1.0, orvo_ui::chrome::shell::panel_border(theme)};
    card.radius = theme.radius;
    widgets::SurfaceStyle scrim;
    // An alpha of 140/255, about 55% black, dims the page behind without hiding it.
    scrim.fill = orvo_ui::color::Color::black().with_alpha(140.0f / 255.0f);
    // A click on the card outside its buttons keeps the dialog (the card stops it before the
    // backdrop sees it); only the dark area around it cancels.
    auto buttons = Flex::row()
                       .with_width(SizeSpec::full())
                       .with_gap(10.0f)
                       .with_main_align(MainAlign::End)
                       .with_child(dialog_button(theme, intents, kConfirmCancelId, "Cancel",
                           UiIntent {UiIntent::CancelConfirmation {}}, false))
                       .with_child(dialog_button(theme, intents, kConfirmAcceptId, confirmation.confirm_label,
                           UiIntent {UiIntent::ConfirmPending {}}, true));
    // The backdrop is an overlay that captures the pointer, so nothing underneath reacts. Its
    // hover surface equals its rest surface, so moving over it shows no change. It is no tab stop,
    // so keyboard focus passes straight to the buttons.
    return Flex::column()
        .with_id("confirm_scrim")
        .with_label("Cancel")
        .with_overlay(true)
        .with_capture_pointer(true)
        .with_width(SizeSpec::full())
        .with_height(SizeSpec::full())
        .with_padding(16.0f)
        .with_cross_align(CrossAlign::Center)
        .with_main_align(MainAlign::Center)
        .with_surface(scrim)
        .with_hover_surface(scrim)
        .with_click_action(intents, UiIntent {UiIntent::CancelConfirmation {}})
        .with_tab_stop(false)
        .with_child(Flex::column()
                        .with_id("confirm_card")
                        .with_solid_to_clicks()
                        .with_width(SizeSpec::percent(0.94f))
                        .with_max_width(440.0f)
                        .with_padding(20.0f)
                        .with_gap(12.0f)
                        .with_cross_align(CrossAlign::Stretch)
                        .with_surface(card)
                        .with_child(widgets::text(confirmation.question, 17.0f))
                        .with_child(widgets::text_colored(confirmation.detail, 13.0f, theme.text_secondary))
                        .with_child(fixed_box(1.0f, 4.0f))
                        .with_child(std::move(buttons)));
}

} // namespace screens
