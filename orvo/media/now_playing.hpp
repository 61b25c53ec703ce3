#pragma once

#include <string>

namespace orvo::media {

// What the player shows, as media controls tell the desktop.
struct NowPlaying {
    std::string video_id;
    std::string title;
    std::string channel_name;
    std::string thumbnail_url;

    bool operator==(const NowPlaying&) const = default;
};

} // namespace orvo::media
