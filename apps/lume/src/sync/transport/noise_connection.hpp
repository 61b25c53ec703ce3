#pragma once

#include "orvo/crypto/noise/handshake_state.hpp"
#include "orvo/runtime/unique_fd.hpp"
#include "sync/sync_error.hpp"
#include "sync/transport/packet.hpp"
#include "sync/transport/received_message.hpp"

#include <cstdint>
#include <expected>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace device_sync::transport {

enum class Compression : std::uint8_t { Off, On };

// One authenticated, encrypted session with a device. Used by one thread; every call blocks.
// Dropping it shuts the socket; partly received streams go with it.
class NoiseConnection {
public:
    NoiseConnection(orvo::runtime::UniqueFd socket, orvo::crypto::noise::TransportState session,
        std::string peer_key, std::string device_name);
    NoiseConnection(NoiseConnection&&) noexcept = default;
    NoiseConnection& operator=(NoiseConnection&&) noexcept = default;
    ~NoiseConnection();

    // The standard base64 text of the key the handshake authenticated; the peer's id.
    [[nodiscard]] const std::string& peer_key() const { return m_peer_key; }

    // Announces this device (a fresh session id and the device name).
    [[nodiscard]] std::expected<void, SyncError> send_authorized();
    // Sends a payload as one packet, or as a stream when it is longer than one packet holds.
    [[nodiscard]] std::expected<void, SyncError> send(std::uint8_t opcode, std::uint8_t sub_opcode,
        std::span<const std::uint8_t> payload, Compression compression);
    [[nodiscard]] std::expected<void, SyncError> send_data(
        DataSubOpcode sub_opcode, std::span<const std::uint8_t> payload);
    // Encrypts one plaintext packet and writes it as one frame.
    [[nodiscard]] std::expected<void, SyncError> write_packet(std::span<const std::uint8_t> packet);
    // Blocks until a data packet, an authorization or a refusal arrives; answers pings and
    // reassembles streams on the way.
    [[nodiscard]] std::expected<ReceivedMessage, SyncError> read_message();

private:
    struct StreamAssembly {
        std::vector<std::uint8_t> bytes;
        std::uint32_t total = 0;
        std::uint8_t opcode = 0;
        std::uint8_t sub_opcode = 0;
        std::uint8_t flag = 0;
    };

    [[nodiscard]] std::expected<Packet, SyncError> read_packet();
    [[nodiscard]] std::expected<std::optional<ReceivedMessage>, SyncError> process_segment(
        const Packet& packet);

    orvo::runtime::UniqueFd m_socket;
    orvo::crypto::noise::TransportState m_session;
    std::string m_peer_key;
    std::string m_device_name;
    std::map<std::uint32_t, StreamAssembly> m_streams;
    std::uint32_t m_next_stream_id = 0;
};

} // namespace device_sync::transport
