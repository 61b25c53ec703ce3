#pragma once

#include "model/screen.hpp"
#include "orvo/ui/icon/icon.hpp"
#include "orvo/ui/theme/theme.hpp"
#include "widgets/flex.hpp"
#include "widgets/intent_queue.hpp"
#include "widgets/ui_intent.hpp"

#include <cstdint>
#include <string_view>
#include <vector>

// Page headers, empty states and the settings section frame.
namespace screens {

// The icon of a screen: the icon of its rail entry for the six screens that have one
// (its column of the screen views table, screen_views.cpp).
[[nodiscard]] orvo_ui::icon::Icon screen_icon(model::Screen::Kind kind);

// A full-width row of the screen's icon (22, brand colour) and the title (21); below the
// hand-held scale the subtitle (13, secondary) follows on the right. In the hand-held form
// the subtitle is left out and the row sits in a column above a 1 by 38 box.
[[nodiscard]] widgets::Flex page_header(const orvo_ui::theme::Theme& theme, orvo_ui::icon::Icon icon,
    std::string_view title, std::string_view subtitle);

// `page_header` with the subtitle right after the title instead of at the far end, for
// pages narrower than the window, where a subtitle at the row's end would sit apart from
// its title.
[[nodiscard]] widgets::Flex page_header_beside(const orvo_ui::theme::Theme& theme, orvo_ui::icon::Icon icon,
    std::string_view title, std::string_view subtitle);

// A centred block of an icon, a title and a body, shown where a page has nothing to list.
[[nodiscard]] widgets::Flex empty_state(
    const orvo_ui::theme::Theme& theme, std::string_view title, std::string_view body);

// `empty_state` for a load that failed: the body says why, and a "Try again" button
// ("retry_btn") pushes `UiIntent::Retry`.
[[nodiscard]] widgets::Flex error_state(const orvo_ui::theme::Theme& theme, const widgets::IntentQueue& queue,
    std::string_view title, std::string_view body);

// A part of a page that could not be loaded, inside a page that shows the rest: a full-width
// card of the title (14.5), the reason (12.5, secondary) and a "Try again" button with the
// id `retry_id` that pushes `UiIntent::Retry`. The card has the id `id`.
[[nodiscard]] widgets::Flex part_error(const orvo_ui::theme::Theme& theme, const widgets::IntentQueue& queue,
    std::string_view id, std::string_view title, std::string_view body, std::string_view retry_id);

// A full-width card of a heading and rows with a divider between each two rows.
[[nodiscard]] widgets::Flex settings_section(
    const orvo_ui::theme::Theme& theme, std::string_view heading, std::vector<widgets::Flex> rows);

// Whether a switch row's title reads as available or dimmed; its switch works in both.
enum class RowTone : std::uint8_t { Normal, Dimmed };

// A full-width row of a title (14.5) over a description (12.5, secondary) and a Switch with
// the id and state that pushes the intent when toggled.
[[nodiscard]] widgets::Flex switch_row(const orvo_ui::theme::Theme& theme, const widgets::IntentQueue& queue,
    std::string_view title, std::string_view description, std::string_view switch_id, bool on,
    widgets::UiIntent intent, RowTone tone = RowTone::Normal);

} // namespace screens
