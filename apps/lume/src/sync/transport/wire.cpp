/*
 * Opens a device connection in two stages over one socket: a version-word exchange, then a Noise
 * IK handshake as initiator. When a pairing code is given, a one-way Noise N message carrying it
 * is built first and sent in the same frame as the first IK message. `handshake` wraps the socket
 * in a TcpSocket holding the caller's deadline before any traffic, so the version exchange, the
 * frame write and the response reads all share one deadline. The socket is owned by that
 * TcpSocket, so every early error return below drops it. After the response, the key the peer
 * presented is checked against the expected one before the state becomes a transport session.
 */
#include "sync/transport/wire.hpp"

#include "orvo/base/try.hpp"
#include "sync/base64.hpp"

#include <fmt/format.h>

namespace device_sync::transport {

std::expected<std::int32_t, SyncError> exchange_protocol_version(int socket, Deadline deadline)
{
    // The word is written with append_u32 and the peer's is read with read_u32, so both directions
    // use the same byte order.
    std::vector<std::uint8_t> word;
    append_u32(word, static_cast<std::uint32_t>(protocol_version));
    // Our word goes out before the peer's is read. Without a deadline, the wait is bounded only by
    // the socket's time-out.
    ORVO_TRY_VOID(write_all(socket, word, deadline));
    ORVO_TRY(peer, read_exact(socket, 4, deadline));
    // The cast makes a word with the top bit set negative, so it fails the check below. For
    // example, 0xFFFFFFFF becomes -1, which is less than 4.
    auto const version
        = static_cast<std::int32_t>(read_u32(std::span<const std::uint8_t, 4>(peer->data(), 4)));
    // A version-4 peer is still accepted. The peer's version is returned, not ours.
    if (version < minimum_peer_version)
        return std::unexpected(SyncError::transport(
            fmt::format("peer protocol version {} < minimum {}", version, minimum_peer_version)));
    return version;
}

std::expected<NoiseConnection, SyncError> handshake(orvo::runtime::UniqueFd socket, const StaticKeypair& keys,
    std::string_view expected_peer_key, std::optional<std::span<const std::uint8_t>> pairing_code,
    std::string device_name, Deadline deadline)
{
    namespace noise = orvo::crypto::noise;
    // A key of the wrong decoded length is refused before anything is sent; for example, 31 bytes
    // when dh_length is 32.
    ORVO_TRY(expected_bytes, decode_base64_any(expected_peer_key));
    if (expected_bytes->size() != noise::dh_length)
        return std::unexpected(SyncError::noise("remote static key has an invalid length"));
    noise::PublicKey expected_key {};
    std::copy(expected_bytes->begin(), expected_bytes->end(), expected_key.begin());

    // From here on, every early return destroys `stream`, which shuts the socket down.
    TcpSocket stream(std::move(socket));
    stream.set_deadline(deadline);
    ORVO_TRY_VOID(exchange_protocol_version(stream.fd(), deadline));

    // In IK, the initiator knows the responder's static key up front. `keys.keys()` is our own
    // static pair.
    auto initiator = noise::HandshakeState::create(
        {noise::Pattern::IK, noise::Role::Initiator, {}, keys.keys(), expected_key, std::nullopt});
    if (!initiator)
        return std::unexpected(SyncError::noise(initiator.error().message));

    std::vector<std::uint8_t> pairing_message;
    if (pairing_code) {
        // This is a separate one-message state. It uses no static key of ours and encrypts the
        // pairing code to the expected key only. It is dropped once the message is written.
        auto pairing = noise::HandshakeState::create(
            {noise::Pattern::N, noise::Role::Initiator, {}, std::nullopt, expected_key, std::nullopt});
        if (!pairing)
            return std::unexpected(SyncError::noise(pairing.error().message));
        auto message = pairing->write_message(*pairing_code, handshake_buffer_length);
        if (!message)
            return std::unexpected(SyncError::noise(message.error().message));
        pairing_message = std::move(*message);
    }

    // The first IK message carries an empty payload.
    auto first = initiator->write_message({}, handshake_buffer_length);
    if (!first)
        return std::unexpected(SyncError::noise(first.error().message));
    if (first->size() > handshake_buffer_length)
        return std::unexpected(SyncError::transport("Noise produced an invalid handshake length"));

    // Frame layout: a length word counting every byte after itself, a zero word, the pairing
    // message's length, the pairing message, then the IK message. With no pairing code and a
    // 96-byte IK message, the length word is 8+0+96=104 and the frame is 108 bytes.
    std::vector<std::uint8_t> frame;
    frame.reserve(12 + pairing_message.size() + first->size());
    append_u32(frame, static_cast<std::uint32_t>(8 + pairing_message.size() + first->size()));
    append_u32(frame, 0);
    append_u32(frame, static_cast<std::uint32_t>(pairing_message.size()));
    frame.insert(frame.end(), pairing_message.begin(), pairing_message.end());
    frame.insert(frame.end(), first->begin(), first->end());
    ORVO_TRY_VOID(stream.write_all(frame));

    ORVO_TRY(length_word, stream.read_exact(4));
    std::uint32_t const length = read_u32(std::span<const std::uint8_t, 4>(length_word->data(), 4));
    // The peer's length word is capped at max_frame_length before that many bytes are read.
    if (length > max_frame_length)
        return std::unexpected(SyncError::transport(fmt::format("handshake response too large: {}", length)));
    ORVO_TRY(second, stream.read_exact(length));
    auto payload = initiator->read_message(*second);
    if (!payload)
        return std::unexpected(SyncError::noise(payload.error().message));
    // The payload is discarded, but it must fit the same buffer as every handshake message.
    if (payload->size() > handshake_buffer_length)
        return std::unexpected(SyncError::noise("handshake payload exceeds its buffer"));

    // Both keys are re-encoded with encode_base64, so the comparison is between the decoded key
    // bytes, not the caller's text. The error message quotes the caller's text as it was given.
    auto const& presented = initiator->remote_static();
    if (!presented)
        return std::unexpected(SyncError::transport("peer did not present a static key"));
    std::string const presented_text = encode_base64(*presented);
    if (presented_text != encode_base64(expected_key))
        return std::unexpected(SyncError::pairing(
            fmt::format("peer key mismatch: expected {}, got {}", expected_peer_key, presented_text)));

    // The connection keeps the stream with its deadline, the session, the presented key text and
    // the device name.
    auto session = initiator->into_transport();
    if (!session)
        return std::unexpected(SyncError::noise(session.error().message));
    return NoiseConnection(std::move(stream), std::move(*session), presented_text, std::move(device_name));
}

} // namespace device_sync::transport
