#pragma once

#include "model/channel.hpp"
#include "model/playlist.hpp"
#include "model/video.hpp"

#include <vector>

namespace api {

// Every item of one live search, sorted by kind; each list keeps the answer's order.
struct SearchItems {
    std::vector<model::Video> videos;
    std::vector<model::Playlist> playlists;
    std::vector<model::Channel> channels;

    friend bool operator==(const SearchItems&, const SearchItems&) = default;
};

} // namespace api
