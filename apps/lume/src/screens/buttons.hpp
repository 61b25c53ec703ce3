#pragma once

#include "model/library.hpp"
#include "model/video.hpp"
#include "orvo/ui/icon/icon.hpp"
#include "orvo/ui/theme/theme.hpp"
#include "widgets/flex.hpp"
#include "widgets/intent_queue.hpp"
#include "widgets/ui_intent.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

// Buttons: pills, icon squares, action buttons and the add-to-queue control.
namespace screens {

// A pill in the normal style or in the theme's danger colour (border and text).
enum class PillTone : std::uint8_t { Normal, Danger };
// An action button on the field surface, or filled with the accent colour.
enum class Emphasis : std::uint8_t { Plain, Emphasised };

// A small rounded button of a text (12.5) that pushes the intent; labelled by the text.
[[nodiscard]] widgets::Flex pill_button(const orvo_ui::theme::Theme& theme, const widgets::IntentQueue& queue,
    std::string_view id, std::string_view text, widgets::UiIntent intent, PillTone tone = PillTone::Normal);

// A square of the theme's control size holding the icon; pushes the intent and is labelled
// by the intent's title.
[[nodiscard]] widgets::Flex icon_button(const orvo_ui::theme::Theme& theme, const widgets::IntentQueue& queue,
    orvo_ui::icon::Icon icon, widgets::UiIntent intent);

// A button of an optional icon (16) and a text (14) that pushes the intent; labelled by the text.
[[nodiscard]] widgets::Flex action_button(const orvo_ui::theme::Theme& theme,
    const widgets::IntentQueue& queue, std::string_view text, std::optional<orvo_ui::icon::Icon> icon,
    widgets::UiIntent intent, Emphasis emphasis = Emphasis::Plain);

// The add-to-queue control of a video, "queue_btn_{id}": "In queue" or "Add to queue". It is
// bound to the queue action of the video's resource (`action_tree::queue_binding`), so
// activating it invokes that action.
[[nodiscard]] widgets::Flex queue_button(const orvo_ui::theme::Theme& theme,
    const widgets::IntentQueue& intents, const model::Library& library, const model::Video& video);

} // namespace screens
