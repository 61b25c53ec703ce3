#pragma once

#include <cstdint>
#include <string>

namespace backend {

// A stream that the player can open directly.
struct PlaybackSource {
    std::string url; // never empty
    std::string codecs; // "{container}; {video codec}"
    std::string quality; // the format's quality label, else its resolution text
    std::uint32_t width = 0; // 0 when the format does not give it
    std::uint32_t height = 0; // 0 when the format does not give it
    bool has_audio = false;
    std::uint8_t fps = 1; // rounded, 1 to 255

    friend bool operator==(const PlaybackSource&, const PlaybackSource&) = default;
};

} // namespace backend
