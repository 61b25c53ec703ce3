#pragma once

#include <optional>
#include <string>
#include <string_view>

// The application's own links, which open a video or a channel inside it.
namespace app {

inline constexpr std::string_view kWatchLinkPrefix = "lume://watch/";
inline constexpr std::string_view kChannelLinkPrefix = "lume://channel/";

[[nodiscard]] std::string watch_link(std::string_view video_id);
[[nodiscard]] std::string channel_link(std::string_view channel_id);

// The rest after the prefix, as it is (possibly empty); none for any other text.
[[nodiscard]] std::optional<std::string> parse_watch_link(std::string_view link);
[[nodiscard]] std::optional<std::string> parse_channel_link(std::string_view link);

} // namespace app
