#pragma once

#include <string>

namespace orvo::media {

// What a media engine opens: a stream by URL. Only http and https URLs are
// accepted.
struct MediaSource {
    std::string url;

    [[nodiscard]] static MediaSource from_url(std::string url) { return MediaSource {std::move(url)}; }
};

} // namespace orvo::media
