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
// Below this width of the page's column the strip shows fewer notices.
inline constexpr double kNarrowNoticeWidth = 760.0;
inline constexpr std::size_t kShownNoticesWhenNarrow = 2;

// None without notices; else a strip ("notice_region") for the bottom of the page's column
// with the first four ("notices"; two in a column narrower than `kNarrowNoticeWidth`), newest
// first, side by side from the start of the line where they fit, each with its whole text, a
// button that dismisses it and marked by its tone, and a line that counts the notices not
// shown ("notices_more": "2 more"). The oldest is last, so the one that expires first leaves
// the others where they are. The strip takes its own room below the page, so it never covers
// the page's controls.
[[nodiscard]] std::optional<widgets::Flex> notice_toasts(const model::Library& library,
    const orvo_ui::theme::Theme& theme, const widgets::IntentQueue& intents, double column_width);

} // namespace screens
