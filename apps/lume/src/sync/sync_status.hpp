#pragma once

#include "sync/peer_record.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace device_sync {

enum class SyncStatusKind : std::uint8_t {
    Unavailable,
    Ready,
    Pairing,
    Syncing,
    NeedsAttention,
};

// What the settings screen shows for a kind ("Pairing…").
[[nodiscard]] std::string_view status_label(SyncStatusKind kind);

struct SyncStatus {
    std::string message; // shown under the device-sync heading; may be empty
    std::vector<PeerRecord> peers; // in the order the worker reports them
    std::optional<std::string> local_key; // this device's public key; absent until the worker reports
    SyncStatusKind kind = SyncStatusKind::Unavailable;
    // The peer store file, when it could not be read: device sync is unavailable until the user
    // sets it aside (SyncCommand::SetAsideStore) or repairs it and restarts.
    std::optional<std::string> unreadable_store;
    // Why the latest save of the device list failed, while saves fail; the worker keeps trying.
    std::optional<std::string> save_failure;

    friend bool operator==(const SyncStatus&, const SyncStatus&) = default;
};

} // namespace device_sync
