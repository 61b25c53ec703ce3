#pragma once

#include <cstdint>
#include <string>

namespace model {

struct Channel {
    std::string id;
    std::string name;
    std::string handle; // with its leading at-sign where the source has one
    std::uint64_t subscribers = 0;
    bool verified = false;
    std::string description;
    std::string seed; // key text for the avatar placeholder
    std::string avatar_url; // empty when not known
    std::string banner_url; // empty when not known

    friend bool operator==(const Channel&, const Channel&) = default;
};

void debug_fmt(std::string& out, const Channel& channel);

} // namespace model
