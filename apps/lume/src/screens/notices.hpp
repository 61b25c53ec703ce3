#pragma once

#include "model/library.hpp"
#include "orvo/ui/theme/theme.hpp"
#include "widgets/flex.hpp"

#include <cstddef>
#include <optional>

// The application's notices (a refused change, a failed pairing, a skipped segment) as
// toasts laid over the bottom of the window, on every screen.
namespace screens {

inline constexpr std::size_t kShownNotices = 4;

// None without notices; else an overlay ("notices") of the first four, newest first, at the
// bottom centre of the window. It takes no pointer events and moves nothing on the page.
[[nodiscard]] std::optional<widgets::Flex> notice_toasts(
    const model::Library& library, const orvo_ui::theme::Theme& theme);

} // namespace screens
