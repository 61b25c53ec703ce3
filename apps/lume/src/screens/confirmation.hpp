#pragma once

#include "orvo/ui/theme/theme.hpp"
#include "widgets/flex.hpp"
#include "widgets/intent_queue.hpp"

#include <string>

// The question the application asks before it removes many things at once.
namespace screens {

struct Confirmation {
    std::string question; // "Clear watch history?"
    std::string detail; // what is lost
    std::string confirm_label; // the destructive button: "Clear history"

    friend bool operator==(const Confirmation&, const Confirmation&) = default;
};

// The cancel button's id; it takes the focus when the dialog opens, so Enter and Escape
// both leave everything as it was.
inline constexpr std::string_view kConfirmCancelId = "confirm_cancel";
inline constexpr std::string_view kConfirmAcceptId = "confirm_accept";

// A dialog ("confirm_scrim") over the whole window: the question, what is lost, "Cancel"
// (pushes `CancelConfirmation`) and the confirm button in the danger colour (pushes
// `ConfirmPending`). A click on the dark area around the card cancels.
[[nodiscard]] widgets::Flex confirmation_dialog(const Confirmation& confirmation,
    const orvo_ui::theme::Theme& theme, const widgets::IntentQueue& intents);

} // namespace screens
