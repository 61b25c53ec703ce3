/*
 * Runs a Noise handshake for the N and IK patterns. Each message is a token list that
 * write_message and read_message interpret, appending or consuming ephemeral and encrypted static
 * keys. Both also mix key agreement results into the shared SymmetricState. The constructor mixes
 * the prologue and the responder's static key, which both sides must hash identically before the
 * first message. message_index_ selects the next token list and whose turn it is, failed_ locks
 * the state after an error, and into_transport turns the final chaining key into send and receive
 * ciphers oriented by role.
 */
#include "orvo/crypto/noise/handshake_state.hpp"

#include "orvo/base/try.hpp"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string_view>

namespace orvo::crypto::noise {

namespace {

// Noise message tokens: E and S send a key, and each of the others performs a key agreement
// between the named local and remote keys.
enum class Token : std::uint8_t { E, S, EE, ES, SE, SS };

struct PatternSpec {
    std::string_view name;
    std::vector<std::vector<Token>> messages; // alternate, initiator first
};

const PatternSpec& spec_of(Pattern pattern)
{
    // Function-local statics, built once; any pattern other than N maps to IK.
    static const PatternSpec n {"Noise_N_25519_ChaChaPoly_BLAKE2b", {{Token::E, Token::ES}}};
    static const PatternSpec ik {"Noise_IK_25519_ChaChaPoly_BLAKE2b",
        {{Token::E, Token::ES, Token::S, Token::SS}, {Token::E, Token::EE, Token::SE}}};
    return pattern == Pattern::N ? n : ik;
}

} // namespace

// Every initiator needs the responder's key, every responder its own static key, and an IK
// initiator its own static key too. These checks let the constructor and the token handlers
// dereference those keys.
std::expected<HandshakeState, CryptoError> HandshakeState::create(HandshakeConfig config)
{
    bool const initiator = config.role == Role::Initiator;
    if (initiator && !config.remote_static)
        return std::unexpected(CryptoError {"initiator needs the responder's static key"});
    if (!initiator && !config.local_static)
        return std::unexpected(CryptoError {"responder needs a local static key"});
    if (config.pattern == Pattern::IK && initiator && !config.local_static)
        return std::unexpected(CryptoError {"IK initiator needs a local static key"});
    return HandshakeState(std::move(config));
}

HandshakeState::HandshakeState(HandshakeConfig config)
    : pattern_(config.pattern)
    , role_(config.role)
    , symmetric_(std::make_unique<SymmetricState>(spec_of(config.pattern).name))
    , static_(std::move(config.local_static))
    , ephemeral_(std::move(config.local_ephemeral))
    , remote_static_(config.remote_static)
{
    // The prologue is hashed first, so both sides must agree on it for any later decryption to
    // succeed.
    symmetric_->mix_hash(config.prologue);
    // Both patterns pre-share the responder's static key.
    if (role_ == Role::Initiator)
        symmetric_->mix_hash(*remote_static_);
    else
        symmetric_->mix_hash(static_->public_key());
    // A responder forgets any configured remote key: under IK it learns the key from the
    // initiator's S token, and under N it never uses one.
    if (role_ == Role::Responder)
        remote_static_.reset();
}

bool HandshakeState::is_finished() const
{
    return message_index_ >= spec_of(pattern_).messages.size();
}

bool HandshakeState::is_our_turn() const
{
    // Even indices are initiator messages: index 0 is the initiator's, index 1 the responder's.
    bool const initiator_turn = message_index_ % 2 == 0;
    return initiator_turn == (role_ == Role::Initiator);
}

std::expected<void, CryptoError> HandshakeState::mix_dh(
    const std::optional<X25519Keypair>& local, const std::optional<PublicKey>& remote)
{
    if (!local || !remote)
        return std::unexpected(CryptoError {"key agreement with a missing key"});
    ORVO_TRY(shared, local->dh(*remote));
    symmetric_->mix_key(*shared);
    // The shared secret is wiped once it has been mixed into the chaining key.
    sodium_memzero(shared->data(), shared->size());
    return {};
}

std::expected<std::vector<std::uint8_t>, CryptoError> HandshakeState::write_message(
    std::span<const std::uint8_t> payload, std::size_t max_length)
{
    if (failed_ || is_finished() || !is_our_turn())
        return std::unexpected(CryptoError {"handshake message written out of turn"});
    // Set before any state changes, so every early return leaves the handshake marked failed, and
    // it refuses further use.
    failed_ = true; // cleared on success
    bool const initiator = role_ == Role::Initiator;
    std::vector<std::uint8_t> out;
    for (Token token : spec_of(pattern_).messages[message_index_]) {
        std::expected<void, CryptoError> step;
        switch (token) {
        case Token::E: {
            // A fixed ephemeral from the configuration is used as it is; otherwise a fresh one is
            // generated.
            if (!ephemeral_) {
                ORVO_TRY(generated, X25519Keypair::generate());
                ephemeral_ = std::move(*generated);
            }
            auto const& key = ephemeral_->public_key();
            out.insert(out.end(), key.begin(), key.end());
            symmetric_->mix_hash(key);
            break;
        }
        case Token::S: {
            // Encrypted only once a key has been mixed; in IK this follows ES, so the 32-byte key
            // goes out as 48 bytes with its tag.
            ORVO_TRY(encrypted, symmetric_->encrypt_and_hash(static_->public_key()));
            out.insert(out.end(), encrypted->begin(), encrypted->end());
            break;
        }
        case Token::EE:
            step = mix_dh(ephemeral_, remote_ephemeral_);
            break;
        case Token::ES:
            // Both sides compute the same secret: the initiator pairs its ephemeral with the
            // responder's static, and the responder pairs its static with the initiator's
            // ephemeral. SE swaps the pairs the same way.
            step = initiator ? mix_dh(ephemeral_, remote_static_) : mix_dh(static_, remote_ephemeral_);
            break;
        case Token::SE:
            step = initiator ? mix_dh(static_, remote_ephemeral_) : mix_dh(ephemeral_, remote_static_);
            break;
        case Token::SS:
            step = mix_dh(static_, remote_static_);
            break;
        }
        ORVO_TRY_VOID(step);
    }
    // The payload is always encrypted last: an IK first message is 32 + 48 + payload + 16 bytes
    // long, and an N message is 32 + payload + 16.
    ORVO_TRY(encrypted, symmetric_->encrypt_and_hash(payload));
    out.insert(out.end(), encrypted->begin(), encrypted->end());
    // The check comes after the symmetric state has already absorbed the message, so exceeding the
    // limit also leaves the handshake failed.
    if (out.size() > max_length)
        return std::unexpected(CryptoError {"handshake message exceeds its buffer"});
    ++message_index_;
    failed_ = false;
    return out;
}

std::expected<std::vector<std::uint8_t>, CryptoError> HandshakeState::read_message(
    std::span<const std::uint8_t> message)
{
    if (failed_ || is_finished() || is_our_turn())
        return std::unexpected(CryptoError {"handshake message read out of turn"});
    // Messages over the Noise maximum are refused before any state is touched, so failed_ stays
    // clear in that case.
    if (message.size() > max_message_length)
        return std::unexpected(CryptoError {"handshake message too long"});
    failed_ = true;
    bool const initiator = role_ == Role::Initiator;
    std::span<const std::uint8_t> rest = message;
    for (Token token : spec_of(pattern_).messages[message_index_]) {
        std::expected<void, CryptoError> step;
        switch (token) {
        case Token::E: {
            if (rest.size() < dh_length)
                return std::unexpected(CryptoError {"handshake message too short"});
            PublicKey key {};
            std::copy_n(rest.begin(), dh_length, key.begin());
            rest = rest.subspan(dh_length);
            symmetric_->mix_hash(key);
            remote_ephemeral_ = key;
            break;
        }
        case Token::S: {
            // The static key's length depends on whether a key is set: 48 bytes after a key
            // agreement, 32 in the clear.
            std::size_t const length = dh_length + (symmetric_->has_key() ? tag_length : 0);
            if (rest.size() < length)
                return std::unexpected(CryptoError {"handshake message too short"});
            ORVO_TRY(decrypted, symmetric_->decrypt_and_hash(rest.first(length)));
            rest = rest.subspan(length);
            PublicKey key {};
            std::copy_n(decrypted->begin(), dh_length, key.begin());
            // This is where an IK responder learns the initiator's static key, which
            // remote_static() then returns.
            remote_static_ = key;
            break;
        }
        case Token::EE:
            step = mix_dh(ephemeral_, remote_ephemeral_);
            break;
        case Token::ES:
            step = initiator ? mix_dh(ephemeral_, remote_static_) : mix_dh(static_, remote_ephemeral_);
            break;
        case Token::SE:
            step = initiator ? mix_dh(static_, remote_ephemeral_) : mix_dh(ephemeral_, remote_static_);
            break;
        case Token::SS:
            step = mix_dh(static_, remote_static_);
            break;
        }
        ORVO_TRY_VOID(step);
    }
    // Every byte left after the tokens is the payload ciphertext; an authentication failure here
    // leaves failed_ set.
    ORVO_TRY(payload, symmetric_->decrypt_and_hash(rest));
    ++message_index_;
    failed_ = false;
    return payload;
}

std::expected<TransportState, CryptoError> HandshakeState::into_transport()
{
    if (failed_ || !is_finished())
        return std::unexpected(CryptoError {"handshake is not finished"});
    // split's first cipher always carries initiator-to-responder traffic, so the responder swaps
    // the pair to keep send as its own outgoing direction.
    auto [initiator_to_responder, responder_to_initiator] = symmetric_->split();
    if (role_ == Role::Initiator)
        return TransportState {std::move(initiator_to_responder), std::move(responder_to_initiator)};
    return TransportState {std::move(responder_to_initiator), std::move(initiator_to_responder)};
}

} // namespace orvo::crypto::noise
