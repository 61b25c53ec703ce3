#pragma once

#include "model/library.hpp"
#include "orvo/ui/theme/theme.hpp"
#include "widgets/flex.hpp"
#include "widgets/intent_queue.hpp"

#include <cstddef>
#include <optional>

// The application's notices (a refused change, a failed pairing, a skipped segment) as
// toasts at the bottom of the window, on every screen.
namespace screens {

inline constexpr std::size_t kShownNotices = 4;

// None without notices; else a strip ("notice_region") for the bottom of the page's column
// with the first four ("notices"), newest first, side by side where they fit, each with a
// button that dismisses it and marked by its tone. The strip takes its own room below the
// page, so it never covers the page's controls.
[[nodiscard]] std::optional<widgets::Flex> notice_toasts(
    const model::Library& library, const orvo_ui::theme::Theme& theme, const widgets::IntentQueue& intents);

} // namespace screens
