#pragma once

#include "sync/sync_error.hpp"
#include "sync/transport/packet.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace device_sync::transport {

// A data packet, already decompressed.
struct ReceivedData {
    std::uint8_t sub_opcode = 0;
    std::vector<std::uint8_t> payload;
    friend bool operator==(const ReceivedData&, const ReceivedData&) = default;
};

// The peer accepted this device; carries the name it announced.
struct ReceivedAuthorized {
    std::string device_name;
    friend bool operator==(const ReceivedAuthorized&, const ReceivedAuthorized&) = default;
};

struct ReceivedRefused {
    friend bool operator==(const ReceivedRefused&, const ReceivedRefused&) = default;
};

// What `NoiseConnection::read_message` returns.
using ReceivedMessage = std::variant<ReceivedData, ReceivedAuthorized, ReceivedRefused>;

// The data message of a decoded packet: nothing unless its opcode is Data; a payload flagged 1
// is gunzipped within the payload bound.
[[nodiscard]] std::expected<std::optional<ReceivedMessage>, SyncError> decompress_payload(
    const Packet& packet);

} // namespace device_sync::transport
