#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Not "sync": that name is taken by the POSIX sync() function.
namespace device_sync {

// How to reach a paired device.
struct PeerDescriptor {
    std::string public_key;
    std::vector<std::string> addresses; // tried in order
    std::int32_t port = 0;

    friend bool operator==(const PeerDescriptor&, const PeerDescriptor&) = default;
};

// One paired device as the peer store keeps it. Times are seconds since the Unix epoch.
struct PeerRecord {
    std::string id; // the peer's public key text; the key of every device command
    std::string name;
    PeerDescriptor descriptor;
    std::int64_t approved_at = 0;
    bool pending_approval = false; // waits for the user's approval on this side
    std::optional<std::int64_t> revoked_at; // present means revoked
    std::optional<std::int64_t> last_sync_at;
    std::optional<std::string> last_error;

    friend bool operator==(const PeerRecord&, const PeerRecord&) = default;
};

} // namespace device_sync
