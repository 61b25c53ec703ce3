#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace model {

// A loaded top-level comment. It has no id of its own: actions address it by video id and index.
struct Comment {
    std::string author;
    std::string initials;
    std::string text;
    // None when the service gave a count that could not be read: shown as no count at all.
    std::optional<std::uint64_t> likes = 0;
    std::string time_ago;
    bool pinned = false;
    bool hearted = false;
    std::uint32_t replies = 0;

    friend bool operator==(const Comment&, const Comment&) = default;
};

void debug_fmt(std::string& out, const Comment& comment);

} // namespace model
