#pragma once

#include <cstdint>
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

} // namespace device_sync::transport
