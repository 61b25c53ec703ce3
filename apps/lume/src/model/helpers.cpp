/*
 * Holds small predicates and mappings over library, settings, JSON and device-sync data, each
 * working only from its arguments and keeping no state. Two ask the library for a channel record
 * by id and fall back to the entry itself when none is known; the others test fields of the values
 * they are given.
 */
#include "model/helpers.hpp"

#include "app/service_link.hpp"

#include <set>

namespace model {

std::optional<std::string> channel_url(
    const Library& library, std::string_view entry, const ServiceEndpoints& endpoints)
{
    const Channel* const known = library.channel(entry);
    if (known == nullptr)
        return app::canonical_service_link(entry, endpoints);
    if (known->handle.starts_with("http"))
        return app::canonical_service_link(known->handle, endpoints);
    std::string_view handle = known->handle;
    auto const first = handle.find_first_not_of('/');
    handle = first == std::string_view::npos ? std::string_view {} : handle.substr(first);
    return endpoints.channel_prefix() + std::string(handle);
}

std::vector<std::string> needs_avatar_filter(const Library& library, std::span<const std::string> channel_ids)
{
    std::vector<std::string> result;
    std::set<std::string_view> seen;
    for (auto const& id : channel_ids) {
        // Empty ids are skipped, and a repeated id is left out after its first sighting because
        // `seen` accepts each view once; the views point into `channel_ids`, which outlives the
        // loop.
        if (id.empty() || !seen.insert(id).second)
            continue;
        const Channel* const known = library.channel(id);
        if (known == nullptr || known->avatar_url.empty())
            result.push_back(id);
    }
    return result;
}

bool keep_matching_resource(const orvo::actions::Resource& resource, std::string_view id)
{
    return resource.id == id;
}

bool has_nonempty_id(const orvo::json::Value& entry)
{
    if (!entry.is_object())
        return false;
    const orvo::json::Value* const id = entry.find("id");
    return id != nullptr && id->is_string() && !id->as_string().empty();
}

bool segment_enabled(const Settings& settings, SponsorCategory category)
{
    return settings.segment_mode(category) != SegmentMode::Disabled;
}

// Returns pointers into `peers`, so the span's storage must outlive the result; a peer is kept
// only when `revoked_at` is unset and it awaits no approval.
std::vector<const device_sync::PeerRecord*> first_unset(std::span<const device_sync::PeerRecord> peers)
{
    std::vector<const device_sync::PeerRecord*> result;
    for (auto const& peer : peers)
        if (!peer.revoked_at && !peer.pending_approval)
            result.push_back(&peer);
    return result;
}

} // namespace model
