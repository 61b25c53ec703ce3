#pragma once

#include "orvo/runtime/unique_fd.hpp"
#include "sync/static_keypair.hpp"
#include "sync/sync_error.hpp"
#include "sync/transport/noise_connection.hpp"
#include "sync/transport/packet.hpp"
#include "sync/transport/received_message.hpp"
#include "sync/transport/stream_assembler.hpp"
#include "sync/transport/tcp_socket.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The connection-level steps of the Grayjay sync protocol. Every call blocks on the socket until
// it is done or the given deadline passes.
namespace device_sync::transport {

inline constexpr std::int32_t protocol_version = 5;
inline constexpr std::int32_t minimum_peer_version = 4;
inline constexpr std::size_t handshake_buffer_length = 512;
// Writes our version word, reads the peer's and refuses peers older than version 4.
[[nodiscard]] std::expected<std::int32_t, SyncError> exchange_protocol_version(
    int socket, Deadline deadline = no_deadline);

// Opens an authenticated session with the device whose key text is `expected_peer_key`, as the
// IK initiator; a pairing code travels in a Noise_N message ahead of it. The socket is closed on
// every error. The whole exchange must be done by `deadline`, which the connection then keeps.
[[nodiscard]] std::expected<NoiseConnection, SyncError> handshake(orvo::runtime::UniqueFd socket,
    const StaticKeypair& keys, std::string_view expected_peer_key,
    std::optional<std::span<const std::uint8_t>> pairing_code, std::string device_name,
    Deadline deadline = no_deadline);

} // namespace device_sync::transport
