/*
 * Keeps the `all` flag and the three kind flags consistent. Starting from all, toggling Playlists
 * leaves only playlists, and toggling Playlists again restores all four to true.
 */
#include "model/result_type_filter.hpp"

namespace model {

void ResultTypeFilter::toggle(Kind kind)
{
    bool& chosen = kind == Kind::Videos ? videos : kind == Kind::Playlists ? playlists : channels;
    if (all) {
        all = false;
        videos = false;
        playlists = false;
        channels = false;
        chosen = true;
        return;
    }
    chosen = !chosen;
    if (!videos && !playlists && !channels) {
        videos = true;
        playlists = true;
        channels = true;
        all = true;
    }
}

} // namespace model
