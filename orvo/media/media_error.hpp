#pragma once

#include <string>

namespace orvo::media {

// A media engine failure with a readable message.
struct MediaError {
    std::string message;
};

} // namespace orvo::media
