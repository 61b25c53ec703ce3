#pragma once

#include <cstddef>
#include <string_view>

namespace app {

// How many fetch replies one frame applies at most.
inline constexpr std::size_t kRepliesPerFrame = 32;
inline constexpr std::string_view kRequestsPendingText = "Too many requests are pending. Please try again.";
inline constexpr std::string_view kFetchUnavailableText
    = "Content updates are unavailable right now. Please try again.";
// What a failed search or feed names in its text (see `failure_text`).
inline constexpr std::string_view kSearchSubject = "this search";
inline constexpr std::string_view kTrendingSubject = "the trending feed";

} // namespace app
