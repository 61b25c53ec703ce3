#include "orvo/crypto/noise/handshake_state.hpp"

#include "orvo/base/try.hpp"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string_view>

namespace orvo::crypto::noise {

namespace {

enum class Token : std::uint8_t { E, S, EE, ES, SE, SS };

struct PatternSpec {
    std::string_view name;
    std::vector<std::vector<Token>> messages; // alternate, initiator first
};

const PatternSpec& spec_of(Pattern pattern)
{
    static const PatternSpec n {"Noise_N_25519_ChaChaPoly_BLAKE2b", {{Token::E, Token::ES}}};
    static const PatternSpec ik {"Noise_IK_25519_ChaChaPoly_BLAKE2b",
        {{Token::E, Token::ES, Token::S, Token::SS}, {Token::E, Token::EE, Token::SE}}};
    return pattern == Pattern::N ? n : ik;
}

} // namespace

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
    : m_pattern(config.pattern)
    , m_role(config.role)
    , m_symmetric(std::make_unique<SymmetricState>(spec_of(config.pattern).name))
    , m_static(std::move(config.local_static))
    , m_ephemeral(std::move(config.local_ephemeral))
    , m_remote_static(config.remote_static)
{
    m_symmetric->mix_hash(config.prologue);
    // Both patterns pre-share the responder's static key.
    if (m_role == Role::Initiator)
        m_symmetric->mix_hash(*m_remote_static);
    else
        m_symmetric->mix_hash(m_static->public_key());
    if (m_role == Role::Responder)
        m_remote_static.reset();
}

bool HandshakeState::is_finished() const
{
    return m_message_index >= spec_of(m_pattern).messages.size();
}

bool HandshakeState::is_our_turn() const
{
    bool const initiator_turn = m_message_index % 2 == 0;
    return initiator_turn == (m_role == Role::Initiator);
}

std::expected<void, CryptoError> HandshakeState::mix_dh(
    const std::optional<X25519Keypair>& local, const std::optional<PublicKey>& remote)
{
    if (!local || !remote)
        return std::unexpected(CryptoError {"key agreement with a missing key"});
    LUME_TRY(shared, local->dh(*remote));
    m_symmetric->mix_key(*shared);
    sodium_memzero(shared->data(), shared->size());
    return {};
}

std::expected<std::vector<std::uint8_t>, CryptoError> HandshakeState::write_message(
    std::span<const std::uint8_t> payload, std::size_t max_length)
{
    if (m_failed || is_finished() || !is_our_turn())
        return std::unexpected(CryptoError {"handshake message written out of turn"});
    m_failed = true; // cleared on success
    bool const initiator = m_role == Role::Initiator;
    std::vector<std::uint8_t> out;
    for (Token token : spec_of(m_pattern).messages[m_message_index]) {
        std::expected<void, CryptoError> step;
        switch (token) {
        case Token::E: {
            if (!m_ephemeral) {
                LUME_TRY(generated, X25519Keypair::generate());
                m_ephemeral = std::move(*generated);
            }
            auto const& key = m_ephemeral->public_key();
            out.insert(out.end(), key.begin(), key.end());
            m_symmetric->mix_hash(key);
            break;
        }
        case Token::S: {
            LUME_TRY(encrypted, m_symmetric->encrypt_and_hash(m_static->public_key()));
            out.insert(out.end(), encrypted->begin(), encrypted->end());
            break;
        }
        case Token::EE:
            step = mix_dh(m_ephemeral, m_remote_ephemeral);
            break;
        case Token::ES:
            step = initiator ? mix_dh(m_ephemeral, m_remote_static) : mix_dh(m_static, m_remote_ephemeral);
            break;
        case Token::SE:
            step = initiator ? mix_dh(m_static, m_remote_ephemeral) : mix_dh(m_ephemeral, m_remote_static);
            break;
        case Token::SS:
            step = mix_dh(m_static, m_remote_static);
            break;
        }
        LUME_TRY_VOID(step);
    }
    LUME_TRY(encrypted, m_symmetric->encrypt_and_hash(payload));
    out.insert(out.end(), encrypted->begin(), encrypted->end());
    if (out.size() > max_length)
        return std::unexpected(CryptoError {"handshake message exceeds its buffer"});
    ++m_message_index;
    m_failed = false;
    return out;
}

std::expected<std::vector<std::uint8_t>, CryptoError> HandshakeState::read_message(
    std::span<const std::uint8_t> message)
{
    if (m_failed || is_finished() || is_our_turn())
        return std::unexpected(CryptoError {"handshake message read out of turn"});
    if (message.size() > max_message_length)
        return std::unexpected(CryptoError {"handshake message too long"});
    m_failed = true;
    bool const initiator = m_role == Role::Initiator;
    std::span<const std::uint8_t> rest = message;
    for (Token token : spec_of(m_pattern).messages[m_message_index]) {
        std::expected<void, CryptoError> step;
        switch (token) {
        case Token::E: {
            if (rest.size() < dh_length)
                return std::unexpected(CryptoError {"handshake message too short"});
            PublicKey key {};
            std::copy_n(rest.begin(), dh_length, key.begin());
            rest = rest.subspan(dh_length);
            m_symmetric->mix_hash(key);
            m_remote_ephemeral = key;
            break;
        }
        case Token::S: {
            std::size_t const length = dh_length + (m_symmetric->has_key() ? tag_length : 0);
            if (rest.size() < length)
                return std::unexpected(CryptoError {"handshake message too short"});
            LUME_TRY(decrypted, m_symmetric->decrypt_and_hash(rest.first(length)));
            rest = rest.subspan(length);
            PublicKey key {};
            std::copy_n(decrypted->begin(), dh_length, key.begin());
            m_remote_static = key;
            break;
        }
        case Token::EE:
            step = mix_dh(m_ephemeral, m_remote_ephemeral);
            break;
        case Token::ES:
            step = initiator ? mix_dh(m_ephemeral, m_remote_static) : mix_dh(m_static, m_remote_ephemeral);
            break;
        case Token::SE:
            step = initiator ? mix_dh(m_static, m_remote_ephemeral) : mix_dh(m_ephemeral, m_remote_static);
            break;
        case Token::SS:
            step = mix_dh(m_static, m_remote_static);
            break;
        }
        LUME_TRY_VOID(step);
    }
    LUME_TRY(payload, m_symmetric->decrypt_and_hash(rest));
    ++m_message_index;
    m_failed = false;
    return payload;
}

std::expected<TransportState, CryptoError> HandshakeState::into_transport()
{
    if (m_failed || !is_finished())
        return std::unexpected(CryptoError {"handshake is not finished"});
    auto [initiator_to_responder, responder_to_initiator] = m_symmetric->split();
    if (m_role == Role::Initiator)
        return TransportState {std::move(initiator_to_responder), std::move(responder_to_initiator)};
    return TransportState {std::move(responder_to_initiator), std::move(initiator_to_responder)};
}

} // namespace orvo::crypto::noise
