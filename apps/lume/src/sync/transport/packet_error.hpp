#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace device_sync::transport {

// Why a decrypted packet could not be split into its header and payload.
struct PacketError {
    enum class Kind : std::uint8_t {
        TooShort, // fewer bytes than the 7-byte header
        Incomplete, // the length word disagrees with the bytes after it
    };

    Kind kind = Kind::TooShort;
    std::uint32_t size_field = 0; // Incomplete: the packet's length word
    std::size_t actual = 0; // Incomplete: the bytes after the length word

    // "packet shorter than header (7 bytes)" or "incomplete packet: size field 9 != actual 3".
    [[nodiscard]] std::string to_string() const;

    friend bool operator==(const PacketError&, const PacketError&) = default;
};

} // namespace device_sync::transport
