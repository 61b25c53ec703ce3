#pragma once

#include <cstddef>
#include <string_view>

namespace app {

// How many fetch replies one frame applies at most.
inline constexpr std::size_t kRepliesPerFrame = 32;
inline constexpr std::string_view kRequestsPendingText = "Too many requests are pending. Please try again.";
inline constexpr std::string_view kFetchUnavailableText
    = "Content updates are unavailable right now. Please try again.";
// What a failed search or feed shows, followed by the reason (see `failure_text`).
inline constexpr std::string_view kSearchFailedText = "Lume couldn't reach the video service for this search";
inline constexpr std::string_view kTrendingFailedText = "Lume couldn't load the trending feed";

} // namespace app
