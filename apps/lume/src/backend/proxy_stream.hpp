#pragma once

#include <cstdint>
#include <string>

namespace backend::proxy {

// A stream that a proxy instance served bytes of.
struct ProxyStream {
    std::string video_id;
    std::string url; // the address that served
    std::string mime_type; // of the format that served
    std::string quality; // "720p" or "360p"
    std::uint32_t itag = 0;
    bool has_audio = true; // both formats tried carry audio

    friend bool operator==(const ProxyStream&, const ProxyStream&) = default;
};

} // namespace backend::proxy
