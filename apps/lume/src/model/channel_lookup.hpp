#pragma once

#include "model/library.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Channel questions asked of the library by device sync and the picture loader.
namespace model {

// The device-sync address of a subscription entry: for a known channel the channel address of
// its handle, otherwise the entry's own canonical service link; none when there is no address.
[[nodiscard]] std::optional<std::string> channel_url(const Library& library, std::string_view entry,
    const ServiceEndpoints& endpoints = ServiceEndpoints::public_default());

// The channel ids whose avatar still has to be fetched: not empty, first seen in `channel_ids`,
// and naming no known channel or one without an avatar. Order is kept.
[[nodiscard]] std::vector<std::string> needs_avatar_filter(
    const Library& library, std::span<const std::string> channel_ids);

} // namespace model
