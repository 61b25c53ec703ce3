/*
 * Turns packets into bytes and back. A packet is a four-byte little-endian length, which counts
 * the opcode, sub-opcode and flag bytes plus the payload but not itself, followed by those three
 * bytes and the payload. parse_packet accepts only bytes whose length word matches exactly, and
 * split_segment_header reads the two words that lead every stream segment.
 */
#include "sync/transport/packet.hpp"

#include <fmt/format.h>

namespace device_sync::transport {

std::string PacketError::to_string() const
{
    if (kind == Kind::TooShort)
        return fmt::format("packet shorter than header ({} bytes)", packet_header_length);
    return fmt::format("incomplete packet: size field {} != actual {}", size_field, actual);
}

void append_u32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    // Least significant byte first: 0x01020304 becomes 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::uint32_t read_u32(std::span<const std::uint8_t, 4> bytes)
{
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8
        | static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

std::vector<std::uint8_t> encode_packet(
    std::uint8_t opcode, std::uint8_t sub_opcode, std::uint8_t flag, std::span<const std::uint8_t> payload)
{
    std::vector<std::uint8_t> out;
    out.reserve(packet_header_length + payload.size());
    // Example: a 2-byte payload gives a length word of 5 and a 9-byte packet.
    append_u32(out, static_cast<std::uint32_t>(payload.size() + 3));
    out.push_back(opcode);
    out.push_back(sub_opcode);
    out.push_back(flag);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

std::expected<Packet, PacketError> parse_packet(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < packet_header_length)
        return std::unexpected(PacketError {PacketError::Kind::TooShort});
    std::uint32_t const size_field = read_u32(bytes.first<4>());
    std::size_t const actual = bytes.size() - 4;
    // The bytes after the length word must match it exactly, so trailing bytes fail just as
    // missing ones do.
    if (size_field != actual)
        return std::unexpected(PacketError {PacketError::Kind::Incomplete, size_field, actual});
    return Packet {bytes[4], bytes[5], bytes[6], {bytes.begin() + 7, bytes.end()}};
}

std::optional<SegmentHeader> split_segment_header(std::span<const std::uint8_t> payload)
{
    if (payload.size() < 8)
        return std::nullopt;
    return SegmentHeader {
        read_u32(payload.first<4>()), read_u32(payload.subspan<4, 4>()), payload.subspan(8)};
}

} // namespace device_sync::transport
