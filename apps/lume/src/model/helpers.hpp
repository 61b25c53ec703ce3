#pragma once

#include "model/library.hpp"
#include "orvo/actions/resource.hpp"
#include "orvo/base/json/value.hpp"
#include "sync/peer_record.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Small predicates and mappings that several parts of the application apply over lists.
namespace model {

// The device-sync address of a subscription entry: for a known channel the channel address of
// its handle, otherwise the entry's own canonical service link; none when there is no address.
[[nodiscard]] std::optional<std::string> channel_url(const Library& library, std::string_view entry,
    const ServiceEndpoints& endpoints = ServiceEndpoints::public_default());

// The channel ids whose avatar still has to be fetched: not empty, first seen in `channel_ids`,
// and naming no known channel or one without an avatar. Order is kept.
[[nodiscard]] std::vector<std::string> needs_avatar_filter(
    const Library& library, std::span<const std::string> channel_ids);

// The resource whose id equals `id` exactly.
[[nodiscard]] bool keep_matching_resource(const orvo::actions::Resource& resource, std::string_view id);

// A yt-dlp entry worth keeping: a JSON object whose "id" member is a non-empty string.
[[nodiscard]] bool has_nonempty_id(const orvo::json::Value& entry);

// The category's segments are shown or skipped (its mode is not `Disabled`).
[[nodiscard]] bool segment_enabled(const Settings& settings, SponsorCategory category);

// The approved devices: neither revoked nor waiting for approval.
[[nodiscard]] std::vector<const device_sync::PeerRecord*> first_unset(
    std::span<const device_sync::PeerRecord> peers);

} // namespace model
