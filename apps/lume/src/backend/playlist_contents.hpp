#pragma once

#include "model/playlist.hpp"
#include "model/video.hpp"

#include <vector>

namespace backend {

// A resolved playlist with its video records in playlist order.
struct PlaylistContents {
    model::Playlist playlist;
    std::vector<model::Video> videos;

    friend bool operator==(const PlaylistContents&, const PlaylistContents&) = default;
};

} // namespace backend
