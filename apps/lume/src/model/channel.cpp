/*
 * Renders a Channel for debugging as a struct named "Channel", with all nine of its fields in the
 * order they are declared.
 */
#include "model/channel.hpp"

#include "orvo/base/debug.hpp"

namespace model {

void debug_fmt(std::string& out, const Channel& channel)
{
    orvo::debug::Struct(out, "Channel")
        .field("id", channel.id)
        .field("name", channel.name)
        .field("handle", channel.handle)
        .field("subscribers", channel.subscribers)
        .field("verified", channel.verified)
        .field("description", channel.description)
        .field("seed", channel.seed)
        .field("avatar_url", channel.avatar_url)
        .field("banner_url", channel.banner_url)
        .finish();
}

} // namespace model
