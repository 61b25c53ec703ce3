#pragma once

#include <cstdint>
#include <string_view>

namespace skimmer::param {

// A tab of a channel page.
enum class ChannelTab : std::uint8_t { Videos, Shorts, Live, Playlists, Search };

// The "params" text that opens the tab (a small protobuf message, base64 and
// percent-encoded).
[[nodiscard]] std::string_view channel_tab_params(ChannelTab tab);

} // namespace skimmer::param
