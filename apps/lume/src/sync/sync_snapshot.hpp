#pragma once

#include "model/settings.hpp"
#include "sync/history_video.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace model {
struct Library;
struct ServiceEndpoints;
} // namespace model

namespace device_sync {

// The library data offered to paired devices, or the data pulled from them.
struct SyncSnapshot {
    std::vector<std::string> channels; // channel addresses
    std::vector<std::string> history; // watched-video texts
    std::optional<model::Settings> settings;
    // When a channel of `channels` was subscribed (Unix seconds), where that is known.
    std::map<std::string, std::int64_t> channel_times;
    // Channels that were unsubscribed, by address, with the time of the unsubscribe.
    std::map<std::string, std::int64_t> removals;
    // When an entry of `history` was watched (Unix seconds), where the device said.
    std::map<std::string, std::int64_t> history_times;
    // What the device said about an entry of `history`, where it said anything.
    std::map<std::string, Vid> history_videos;

    // Channel addresses of the subscriptions (entries without an address are left out) with the
    // recorded subscription and unsubscription times, a copy of the history and of the settings.
    [[nodiscard]] static SyncSnapshot capture(const model::Library& library);
    [[nodiscard]] static SyncSnapshot capture(
        const model::Library& library, const model::ServiceEndpoints& endpoints);

    [[nodiscard]] bool is_empty() const
    {
        return channels.empty() && history.empty() && !settings.has_value() && removals.empty();
    }

    // A device's clock may run ahead: no time it sends can be later than the moment its data
    // arrived, `arrival` (Unix seconds), so every later subscription, removal and watch time
    // counts as the arrival.
    void bound_times(std::int64_t arrival);

    friend bool operator==(const SyncSnapshot&, const SyncSnapshot&) = default;
};

} // namespace device_sync
