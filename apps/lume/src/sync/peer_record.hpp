#pragma once

#include "orvo/base/json/error.hpp"
#include "orvo/base/json/value.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Not "sync": that name is taken by the POSIX sync() function.
namespace device_sync {

// How to reach a paired device.
struct PeerDescriptor {
    std::string public_key;
    std::vector<std::string> addresses; // tried in order
    std::int32_t port = 0;

    [[nodiscard]] orvo::json::Value to_value() const;
    [[nodiscard]] std::string serialize() const; // compact JSON
    [[nodiscard]] static orvo::json::Result<PeerDescriptor> deserialize(std::string_view json);
    [[nodiscard]] static orvo::json::Result<void> read(const orvo::json::Value& value, PeerDescriptor& out);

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

    [[nodiscard]] orvo::json::Value to_value() const;
    [[nodiscard]] std::string serialize() const; // compact JSON
    [[nodiscard]] static orvo::json::Result<PeerRecord> deserialize(std::string_view json);
    [[nodiscard]] static orvo::json::Result<void> read(const orvo::json::Value& value, PeerRecord& out);

    friend bool operator==(const PeerRecord&, const PeerRecord&) = default;
};

// A field-by-field copy, for every list that leaves the worker.
[[nodiscard]] std::vector<PeerRecord> clone_peer_records(const std::vector<PeerRecord>& records);

// The approved devices: neither revoked nor waiting for approval.
[[nodiscard]] std::vector<const PeerRecord*> approved_peers(std::span<const PeerRecord> peers);

} // namespace device_sync
