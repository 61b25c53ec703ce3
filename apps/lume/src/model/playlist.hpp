#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace model {

// A playlist names its videos by id; the records themselves live in the library's video list.
struct Playlist {
    std::string id;
    std::string title;
    std::string channel_id;
    std::string channel_name;
    std::string thumbnail_url; // empty when not known
    std::string seed;
    // None when the service gave a count that could not be read: shown as no count at all.
    std::optional<std::uint64_t> video_count = 0;
    std::vector<std::string> video_ids;

    friend bool operator==(const Playlist&, const Playlist&) = default;
};

} // namespace model
