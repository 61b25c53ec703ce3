#pragma once

#include "orvo/runtime/unique_fd.hpp"
#include "sync/static_keypair.hpp"
#include "sync/sync_error.hpp"
#include "sync/transport/noise_connection.hpp"
#include "sync/transport/packet.hpp"
#include "sync/transport/received_message.hpp"

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The connection-level steps of the Grayjay sync protocol. Every call blocks on the socket; the
// socket's own time-outs bound each read and write.
namespace device_sync::transport {

inline constexpr std::int32_t protocol_version = 5;
inline constexpr std::int32_t minimum_peer_version = 4;
inline constexpr std::size_t handshake_buffer_length = 512;
inline constexpr std::size_t payload_bound = 8 * 1024 * 1024;

// Connects to `host`:`port` (any resolved address, in order) within `timeout`, with no-delay
// and with `timeout` as the read and write time-out of the socket.
[[nodiscard]] std::expected<orvo::runtime::UniqueFd, SyncError> connect_tcp(
    const std::string& host, std::uint16_t port, std::chrono::milliseconds timeout);

// Reads exactly `count` bytes; a short read or a socket failure is "io: {}".
[[nodiscard]] std::expected<std::vector<std::uint8_t>, SyncError> read_exact(int socket, std::size_t count);
[[nodiscard]] std::expected<void, SyncError> write_all(int socket, std::span<const std::uint8_t> bytes);

// Writes our version word, reads the peer's and refuses peers older than version 4.
[[nodiscard]] std::expected<std::int32_t, SyncError> exchange_protocol_version(int socket);

// Opens an authenticated session with the device whose key text is `expected_peer_key`, as the
// IK initiator; a pairing code travels in a Noise_N message ahead of it. The socket is closed on
// every error.
[[nodiscard]] std::expected<NoiseConnection, SyncError> handshake(orvo::runtime::UniqueFd socket,
    const StaticKeypair& keys, std::string_view expected_peer_key,
    std::optional<std::span<const std::uint8_t>> pairing_code, std::string device_name);

// The data message of a decoded packet: nothing unless its opcode is Data; a payload flagged 1
// is gunzipped within the payload bound.
[[nodiscard]] std::expected<std::optional<ReceivedMessage>, SyncError> decompress_payload(
    const Packet& packet);

} // namespace device_sync::transport
