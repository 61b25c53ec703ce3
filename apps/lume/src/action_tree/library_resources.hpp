#pragma once

#include "model/channel_identity.hpp"
#include "model/library.hpp"
#include "orvo/actions/resource.hpp"

#include <string>

// The resource of one entry of the library's collections, as the collection lists it and as a
// lookup by id (`resource_by_id`) finds it past the listed entries.
namespace action_tree {

// "lume.channel:{}": open, and subscribe or unsubscribe (the stored spelling is the one left).
[[nodiscard]] orvo::actions::Resource creator_resource(
    const model::Library& library, const model::SubscriptionIndex& subscribed, const model::Channel& channel);
// "lume.playlist:{}": open.
[[nodiscard]] orvo::actions::Resource playlist_resource(const model::Playlist& playlist);
// "lume.subscription:{}": unsubscribe, and open when the entry names a known channel.
[[nodiscard]] orvo::actions::Resource subscription_resource(
    const model::Library& library, const model::ChannelKeyIndex& identities, const std::string& entry);
// "lume.queue:{}": remove, and open when the video is known.
[[nodiscard]] orvo::actions::Resource queue_entry_resource(
    const model::Library& library, const std::string& video_id);
// "lume.history:{}": open and remove.
[[nodiscard]] orvo::actions::Resource history_entry_resource(
    const model::Library& library, const std::string& video_id);
// "lume.search-result:video:{}", "…:playlist:{}" and "…:channel:{}": open.
[[nodiscard]] orvo::actions::Resource search_result_resource(const model::Video& video);
[[nodiscard]] orvo::actions::Resource search_result_resource(const model::Playlist& playlist);
[[nodiscard]] orvo::actions::Resource search_result_resource(const model::Channel& channel);

} // namespace action_tree
