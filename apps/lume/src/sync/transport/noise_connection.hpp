#pragma once

#include "orvo/crypto/noise/handshake_state.hpp"
#include "sync/sync_error.hpp"
#include "sync/transport/packet.hpp"
#include "sync/transport/received_message.hpp"
#include "sync/transport/stream_assembler.hpp"
#include "sync/transport/tcp_socket.hpp"

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace device_sync::transport {

enum class Compression : std::uint8_t { Off, On };

// One authenticated, encrypted session with a device. Used by one thread; every call blocks until
// it is done or the connection's deadline passes. Dropping it shuts the socket; partly received
// streams go with it.
class NoiseConnection {
public:
    NoiseConnection(TcpSocket socket, orvo::crypto::noise::TransportState session, std::string peer_key,
        std::string device_name);
    NoiseConnection(NoiseConnection&&) noexcept = default;
    NoiseConnection& operator=(NoiseConnection&&) noexcept = default;
    ~NoiseConnection() = default;

    // The standard base64 text of the key the handshake authenticated; the peer's id.
    [[nodiscard]] const std::string& peer_key() const { return peer_key_; }

    // The moment by which the current step must be done; every later read and write honours it.
    void set_deadline(Deadline deadline) { socket_.set_deadline(deadline); }
    // After a failed read: whether the peer simply hung up, as opposed to a broken frame, a
    // failed decryption, a protocol fault or the deadline.
    [[nodiscard]] bool peer_closed() const { return socket_.last_stop() == IoStop::PeerClosed; }
    // After a failed read or write: whether it stopped because the deadline passed.
    [[nodiscard]] bool timed_out() const { return socket_.last_stop() == IoStop::DeadlinePassed; }
    // After a read that timed out: whether the device was in the middle of sending something (a
    // frame begun but not finished, or a stream left open), as opposed to being quiet.
    [[nodiscard]] bool stalled_mid_message() const { return stalled_mid_message_; }
    // Ends the sending side and waits, until the peer closes or the deadline passes, so that
    // everything sent reaches the peer before the socket is closed.
    void finish_sending() { socket_.finish_sending(); }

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
    [[nodiscard]] std::expected<Packet, SyncError> read_packet();

    TcpSocket socket_;
    orvo::crypto::noise::TransportState session_;
    std::string peer_key_;
    std::string device_name_;
    StreamAssembler streams_;
    std::uint32_t next_stream_id_ = 0;
    bool stalled_mid_message_ = false;
};

} // namespace device_sync::transport
