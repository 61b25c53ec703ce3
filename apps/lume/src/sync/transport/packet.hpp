#pragma once

#include "sync/transport/packet_error.hpp"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <vector>

namespace device_sync::transport {

enum class PacketOpcode : std::uint8_t {
    Ping = 0,
    Pong = 1,
    Authorization = 2,
    StreamSegment = 3,
    Data = 4,
};

enum class DataSubOpcode : std::uint8_t {
    StateExchange = 150,
    Subscriptions = 202,
    History = 203,
};

inline constexpr std::size_t packet_header_length = 7;
inline constexpr std::size_t max_frame_length = 65535;
inline constexpr std::size_t max_packet_payload = max_frame_length - 16 - packet_header_length;

// One plaintext packet: a length word, opcode, sub-opcode, flag, then the payload.
struct Packet {
    std::uint8_t opcode = 0;
    std::uint8_t sub_opcode = 0;
    std::uint8_t flag = 0;
    std::vector<std::uint8_t> payload;

    friend bool operator==(const Packet&, const Packet&) = default;
};

[[nodiscard]] std::vector<std::uint8_t> encode_packet(
    std::uint8_t opcode, std::uint8_t sub_opcode, std::uint8_t flag, std::span<const std::uint8_t> payload);
[[nodiscard]] std::expected<Packet, PacketError> parse_packet(std::span<const std::uint8_t> bytes);

struct SegmentHeader {
    std::uint32_t stream_id = 0;
    std::uint32_t word = 0; // the total at a stream's start, else the offset
    std::span<const std::uint8_t> rest;
};

// Splits a stream segment's two leading words off; nothing when it is shorter than 8 bytes.
[[nodiscard]] std::optional<SegmentHeader> split_segment_header(std::span<const std::uint8_t> payload);

void append_u32(std::vector<std::uint8_t>& out, std::uint32_t value);
[[nodiscard]] std::uint32_t read_u32(std::span<const std::uint8_t, 4> bytes);

} // namespace device_sync::transport
