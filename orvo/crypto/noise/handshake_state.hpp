#pragma once

#include "orvo/crypto/crypto_error.hpp"
#include "orvo/crypto/noise/cipher_state.hpp"
#include "orvo/crypto/noise/symmetric_state.hpp"
#include "orvo/crypto/noise/x25519_keypair.hpp"

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace orvo::crypto::noise {

// The handshake patterns spoken here, each over 25519, ChaChaPoly and BLAKE2b.
enum class Pattern : std::uint8_t {
    N, // one message, to a known responder key, from an anonymous initiator
    IK, // two messages; the initiator knows the responder's key and sends its own
};

enum class Role : std::uint8_t { Initiator, Responder };

struct HandshakeConfig {
    Pattern pattern = Pattern::IK;
    Role role = Role::Initiator;
    std::vector<std::uint8_t> prologue;
    std::optional<X25519Keypair> local_static;
    std::optional<PublicKey> remote_static; // the responder's key, known to the initiator beforehand
    // A fixed ephemeral key instead of a random one; only for reproducing published test vectors.
    std::optional<X25519Keypair> local_ephemeral;
};

// Both directions of an established session.
struct TransportState {
    CipherState send;
    CipherState receive;
};

// A Noise HandshakeState for the patterns above. Messages are processed strictly in turn;
// any error leaves the handshake unusable.
class HandshakeState {
public:
    // Fails when a key the pattern needs is missing ("IK initiator needs a local static key").
    [[nodiscard]] static std::expected<HandshakeState, CryptoError> create(HandshakeConfig config);

    HandshakeState(HandshakeState&&) noexcept = default;
    HandshakeState& operator=(HandshakeState&&) noexcept = default;
    ~HandshakeState() = default;

    // Writes the next message carrying `payload`; fails when it is not our turn, when the
    // message would be longer than `max_length`, or on a key agreement failure.
    [[nodiscard]] std::expected<std::vector<std::uint8_t>, CryptoError> write_message(
        std::span<const std::uint8_t> payload, std::size_t max_length = max_message_length);
    // Reads the peer's next message and returns its payload.
    [[nodiscard]] std::expected<std::vector<std::uint8_t>, CryptoError> read_message(
        std::span<const std::uint8_t> message);

    [[nodiscard]] bool is_finished() const;
    // The peer's static key, once the handshake has learnt or been given it.
    [[nodiscard]] const std::optional<PublicKey>& remote_static() const { return remote_static_; }
    [[nodiscard]] const Digest& handshake_hash() const { return symmetric_->handshake_hash(); }
    // The session's ciphers; only once the handshake is finished.
    [[nodiscard]] std::expected<TransportState, CryptoError> into_transport();

private:
    explicit HandshakeState(HandshakeConfig config);

    [[nodiscard]] std::expected<void, CryptoError> mix_dh(
        const std::optional<X25519Keypair>& local, const std::optional<PublicKey>& remote);
    [[nodiscard]] bool is_our_turn() const;

    Pattern pattern_;
    Role role_;
    std::unique_ptr<SymmetricState> symmetric_;
    std::optional<X25519Keypair> static_;
    std::optional<X25519Keypair> ephemeral_;
    std::optional<PublicKey> remote_static_;
    std::optional<PublicKey> remote_ephemeral_;
    std::size_t message_index_ = 0;
    bool failed_ = false;
};

} // namespace orvo::crypto::noise
