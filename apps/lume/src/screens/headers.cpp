/*
 * Builds the shared blocks of pages: headers, full-page empty and error states, an inline error
 * card, and the settings card with its switch rows. Each function returns a fresh `Flex` built
 * from the theme and the given text. Both header forms change their layout when the theme is at
 * the hand-held scale. Buttons in the error states and the settings switches push `UiIntent`s into
 * the queue they are given.
 */
#include "screens/headers.hpp"

#include "orvo/ui/widget/icon_widget.hpp"
#include "screens/blocks.hpp"
#include "screens/buttons.hpp"
#include "widgets/switch.hpp"
#include "widgets/text.hpp"

namespace screens {

using orvo_ui::icon::Icon;
using orvo_ui::widget::IconWidget;
using widgets::CrossAlign;
using widgets::Flex;
using widgets::MainAlign;
using widgets::SizeSpec;

Flex page_header(
    const orvo_ui::theme::Theme& theme, Icon icon, std::string_view title, std::string_view subtitle)
{
    // Both forms start from this row: the wide form extends it, and the hand-held form stacks it.
    // The title is shrinkable and held to one line, so a long title is cut rather than making the
    // row taller.
    Flex row = Flex::row()
                   .with_width(SizeSpec::full())
                   .with_padding_each(6.0f, 0.0f, 6.0f, 0.0f)
                   .with_gap(10.0f)
                   .with_child(IconWidget(icon, 22.0f).with_color(theme.brand))
                   .with_child(shrinkable(widgets::text(title, 21.0f)
                                              .with_weight(orvo_ui::text::FontWeight::Semibold)
                                              .with_max_lines(1)));
    if (!handheld(theme)) {
        // The subtitle gives way first (a far larger shrink weight than the title's) and ends
        // in an ellipsis, so a narrow window keeps the title whole.
        return std::move(row).with_child(spacer()).with_child(shrinkable(
            widgets::text_colored(subtitle, 13.0f, theme.text_secondary).with_max_lines(1), 1000.0f));
    }
    return Flex::column()
        .with_width(SizeSpec::full())
        .with_child(std::move(row))
        .with_child(fixed_box(1.0f, 38.0f));
}

Flex page_header_beside(
    const orvo_ui::theme::Theme& theme, Icon icon, std::string_view title, std::string_view subtitle)
{
    // At the hand-held scale the two header forms are the same, because the subtitle is left out
    // there in either case.
    if (handheld(theme)) {
        return page_header(theme, icon, title, subtitle);
    }
    // The subtitle gives way first and wraps onto further lines rather than losing its end.
    return Flex::row()
        .with_width(SizeSpec::full())
        .with_padding_each(6.0f, 0.0f, 6.0f, 0.0f)
        .with_gap(10.0f)
        .with_cross_align(CrossAlign::Center)
        .with_child(IconWidget(icon, 22.0f).with_color(theme.brand))
        .with_child(shrinkable(
            widgets::text(title, 21.0f).with_weight(orvo_ui::text::FontWeight::Semibold).with_max_lines(1)))
        .with_child(shrinkable(
            widgets::text_colored(subtitle, 13.0f, theme.text_secondary).with_max_lines(3), 1000.0f));
}

// Min width 0 lets the body column narrow below its text's natural width in a small window. A
// reason longer than six lines is cut. The button always has the id "retry_btn", so one such state
// is expected per page.
Flex error_state(const orvo_ui::theme::Theme& theme, const widgets::IntentQueue& queue,
    std::string_view title, std::string_view body)
{
    // The reason can be long: the body wraps within a readable width.
    return Flex::column()
        .with_id("error_state")
        .with_width(SizeSpec::full())
        .with_cross_align(CrossAlign::Center)
        .with_main_align(MainAlign::Center)
        .with_padding(48.0f)
        .with_gap(8.0f)
        .with_child(IconWidget(Icon::Info, 40.0f).with_color(theme.text_secondary))
        .with_child(widgets::text(title, 18.0f).with_weight(orvo_ui::text::FontWeight::Semibold))
        .with_child(Flex::column().with_max_width(640.0f).with_min_width(0.0f).with_child(
            widgets::text_colored(body, 13.0f, theme.text_secondary).with_max_lines(6)))
        .with_child(fixed_box(1.0f, 6.0f))
        .with_child(action_button(
            theme, queue, "Try again", std::nullopt, widgets::UiIntent {widgets::UiIntent::Retry {}})
                        .with_id("retry_btn"));
}

// The retry id comes from the caller, so two part errors on one page need not share one. The
// middle column grows into the free width and may narrow to nothing, so a long reason wraps, up to
// four lines, instead of pushing the button out of the row.
Flex part_error(const orvo_ui::theme::Theme& theme, const widgets::IntentQueue& queue, std::string_view id,
    std::string_view title, std::string_view body, std::string_view retry_id)
{
    widgets::SurfaceStyle card;
    card.fill = theme.field;
    card.radius = theme.radius;
    return Flex::row()
        .with_id(std::string(id))
        .with_width(SizeSpec::full())
        .with_padding(14.0f)
        .with_gap(12.0f)
        .with_cross_align(CrossAlign::Center)
        .with_surface(card)
        .with_child(IconWidget(Icon::Info, 20.0f).with_color(theme.text_secondary))
        .with_child(
            Flex::column()
                .with_grow(1.0f)
                .with_min_width(0.0f)
                .with_gap(4.0f)
                .with_cross_align(CrossAlign::Stretch)
                .with_child(widgets::text(title, 14.5f).with_weight(orvo_ui::text::FontWeight::Semibold))
                .with_child(widgets::text_colored(body, 12.5f, theme.text_secondary).with_max_lines(4)))
        .with_child(action_button(
            theme, queue, "Try again", std::nullopt, widgets::UiIntent {widgets::UiIntent::Retry {}})
                        .with_id(std::string(retry_id)));
}

// The body is added only when non-empty, so a state with only a title gets no extra 8 gap below
// it.
Flex empty_state(const orvo_ui::theme::Theme& theme, std::string_view title, std::string_view body)
{
    return Flex::column()
        .with_width(SizeSpec::full())
        .with_cross_align(CrossAlign::Center)
        .with_main_align(MainAlign::Center)
        .with_padding(48.0f)
        .with_gap(8.0f)
        .with_child(IconWidget(Icon::Info, 40.0f).with_color(theme.text_secondary))
        .with_child(widgets::text(title, 18.0f).with_weight(orvo_ui::text::FontWeight::Semibold))
        .with_child_if(!body.empty(), widgets::text_colored(body, 13.0f, theme.text_secondary));
}

// The heading is followed by an 8-high box and then the rows, with a hairline before every row but
// the first. Rows A, B and C give A, hairline, B, hairline, C. With no rows, the card holds only
// the heading and the box.
Flex settings_section(const orvo_ui::theme::Theme& theme, std::string_view heading, std::vector<Flex> rows)
{
    Flex section
        = Flex::column()
              .with_width(SizeSpec::full())
              .with_surface(card_surface(theme))
              .with_padding_each(20.0f, 16.0f, 20.0f, 16.0f)
              .with_gap(2.0f)
              .with_child(widgets::text(heading, 16.5f).with_weight(orvo_ui::text::FontWeight::Semibold))
              .with_child(fixed_box(1.0f, 8.0f));
    bool first = true;
    for (Flex& row : rows) {
        if (!first) {
            section = std::move(section).with_child(hairline(theme));
        }
        first = false;
        section = std::move(section).with_child(std::move(row));
    }
    return section;
}

Flex switch_row(const orvo_ui::theme::Theme& theme, const widgets::IntentQueue& queue, std::string_view title,
    std::string_view description, std::string_view switch_id, bool on, widgets::UiIntent intent, RowTone tone)
{
    // A dimmed tone changes only the title's colour; the description is secondary in either tone.
    const auto& title_color = tone == RowTone::Normal ? theme.text_primary : theme.text_secondary;
    // The text column grows and may shrink to nothing, so the switch keeps its size at the row's
    // end. The switch is labelled with the title, which gives it an accessible name.
    return Flex::row()
        .with_width(SizeSpec::full())
        .with_padding_each(0.0f, 10.0f, 0.0f, 10.0f)
        .with_gap(16.0f)
        .with_child(Flex::column()
                        .with_grow(1.0f)
                        .with_min_width(0.0f)
                        .with_gap(3.0f)
                        .with_cross_align(CrossAlign::Stretch)
                        .with_child(widgets::text_colored(title, 14.5f, title_color))
                        .with_child(widgets::text_colored(description, 12.5f, theme.text_secondary)))
        .with_child(widgets::Switch(std::move(intent), queue, on)
                        .with_id(std::string(switch_id))
                        .with_label(std::string(title)));
}

} // namespace screens
