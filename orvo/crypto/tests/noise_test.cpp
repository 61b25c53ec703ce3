/*
 * Tests the Noise handshake in three ways. It replays test vectors read from a JSON file for the
 * IK and N patterns, and it checks that bad configurations, out-of-order or failed steps, and
 * altered or truncated messages are refused. It also round-trips base64 in each variant. In the
 * vector test, one side writes each handshake message, the bytes are compared with the expected
 * ciphertext, and the other side reads them. Once both sides finish, the handshake hashes are
 * compared and the remaining messages go through the transport ciphers.
 */
#include "orvo/base/json/parse.hpp"
#include "orvo/crypto/base64.hpp"
#include "orvo/crypto/hex.hpp"
#include "orvo/crypto/noise/handshake_state.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using namespace orvo::crypto;
using namespace orvo::crypto::noise;

std::vector<std::uint8_t> unhex(const orvo::json::Value* value)
{
    // An absent field decodes to no bytes.
    return value == nullptr ? std::vector<std::uint8_t> {} : *hex_decode(value->as_string());
}

X25519Keypair keypair(const orvo::json::Value* value)
{
    auto bytes = unhex(value);
    // The decoded key must hold 32 bytes for this fixed-size span.
    return *X25519Keypair::from_private(std::span<const std::uint8_t, 32>(bytes.data(), 32));
}

TEST(NoiseHandshake, MatchesPublishedVectors)
{
    std::ifstream file(std::string(LUME_TEST_DATA_DIR) + "/noise_vectors.json");
    std::stringstream text;
    text << file.rdbuf();
    auto document = orvo::json::parse(text.str());
    ASSERT_TRUE(document);
    auto const& vectors = document->find("vectors")->items();
    ASSERT_EQ(vectors.size(), 2U);
    for (auto const& vector : vectors) {
        std::string const name = vector.find("protocol_name")->as_string();
        SCOPED_TRACE(name);
        bool const ik = name.starts_with("Noise_IK");
        // The fields are pattern, role, prologue, local static, remote static and local ephemeral.
        // Fixing the ephemeral keys from the vector makes the written bytes reproducible.
        HandshakeConfig initiator_config {ik ? Pattern::IK : Pattern::N, Role::Initiator,
            unhex(vector.find("init_prologue")), std::nullopt, std::nullopt,
            keypair(vector.find("init_ephemeral"))};
        if (ik)
            initiator_config.local_static = keypair(vector.find("init_static"));
        auto remote = unhex(vector.find("init_remote_static"));
        // In both patterns the initiator knows the responder's static key in advance.
        initiator_config.remote_static.emplace();
        std::copy(remote.begin(), remote.end(), initiator_config.remote_static->begin());
        HandshakeConfig responder_config {ik ? Pattern::IK : Pattern::N, Role::Responder,
            unhex(vector.find("resp_prologue")), keypair(vector.find("resp_static")), std::nullopt,
            std::nullopt};
        if (ik)
            responder_config.local_ephemeral = keypair(vector.find("resp_ephemeral"));

        auto initiator = HandshakeState::create(std::move(initiator_config));
        auto responder = HandshakeState::create(std::move(responder_config));
        ASSERT_TRUE(initiator && responder);
        std::optional<TransportState> initiator_session;
        std::optional<TransportState> responder_session;
        auto const& messages = vector.find("messages")->items();
        for (std::size_t i = 0; i < messages.size(); ++i) {
            auto const payload = unhex(messages[i].find("payload"));
            auto const expected = unhex(messages[i].find("ciphertext"));
            // One-way patterns send every message from the initiator.
            bool const from_initiator = !ik || i % 2 == 0;
            // Handshake messages run until both sides finish; every later message is transport
            // traffic.
            if (!initiator->is_finished() || !responder->is_finished()) {
                auto& writer = from_initiator ? *initiator : *responder;
                auto& reader = from_initiator ? *responder : *initiator;
                auto written = writer.write_message(payload);
                ASSERT_TRUE(written) << i;
                EXPECT_EQ(*written, expected) << "message " << i;
                auto read = reader.read_message(*written);
                ASSERT_TRUE(read) << i;
                EXPECT_EQ(*read, payload);
                // Both sides finish on the same message (message 0 in N, message 1 in IK). From
                // then on, each side's handshake hash must match the vector's.
                if (initiator->is_finished() && responder->is_finished()) {
                    EXPECT_EQ(
                        hex_encode(initiator->handshake_hash()), vector.find("handshake_hash")->as_string());
                    EXPECT_EQ(responder->handshake_hash(), initiator->handshake_hash());
                    initiator_session = *initiator->into_transport();
                    responder_session = *responder->into_transport();
                }
                continue;
            }
            // One side's send cipher pairs with the other side's receive cipher, here with empty
            // associated data.
            auto& sender = from_initiator ? initiator_session->send : responder_session->send;
            auto& receiver = from_initiator ? responder_session->receive : initiator_session->receive;
            auto sealed = sender.encrypt_with_ad({}, payload);
            ASSERT_TRUE(sealed);
            EXPECT_EQ(*sealed, expected) << "message " << i;
            auto opened = receiver.decrypt_with_ad({}, *sealed);
            ASSERT_TRUE(opened);
            EXPECT_EQ(*opened, payload);
        }
    }
}

TEST(NoiseHandshake, RefusesTamperingAndMisuse)
{
    auto responder_keys = X25519Keypair::generate();
    auto initiator_keys = X25519Keypair::generate();
    ASSERT_TRUE(responder_keys && initiator_keys);

    // IK needs the initiator's own static key, so a configuration without one is refused at
    // creation.
    auto missing = HandshakeState::create(
        {Pattern::IK, Role::Initiator, {}, std::nullopt, responder_keys->public_key(), std::nullopt});
    EXPECT_FALSE(missing);

    auto initiator = HandshakeState::create(
        {Pattern::IK, Role::Initiator, {}, *initiator_keys, responder_keys->public_key(), std::nullopt});
    auto responder = HandshakeState::create(
        {Pattern::IK, Role::Responder, {}, *responder_keys, std::nullopt, std::nullopt});
    ASSERT_TRUE(initiator && responder);
    // The IK initiator writes first, and the test expects it to refuse a read at that point.
    EXPECT_FALSE(initiator->read_message(std::vector<std::uint8_t>(96)));
    EXPECT_FALSE(initiator->write_message({}, 95)); // longer than the buffer given
    EXPECT_FALSE(initiator->write_message({})); // a failed step leaves the handshake unusable

    auto fresh = HandshakeState::create(
        {Pattern::IK, Role::Initiator, {}, *initiator_keys, responder_keys->public_key(), std::nullopt});
    // With no payload, IK's first message is a 32-byte ephemeral key, the 32-byte static key with
    // its 16-byte tag, and a 16-byte tag for the empty payload: 32 + 48 + 16 = 96.
    auto first = fresh->write_message({});
    ASSERT_TRUE(first);
    EXPECT_EQ(first->size(), 96U);
    auto tampered = *first;
    // Byte 60 lies within the encrypted static key, which occupies bytes 32 to 79.
    tampered[60] ^= 1;
    EXPECT_FALSE(responder->read_message(tampered));
    // A message cut to 40 bytes must be refused as well.
    EXPECT_FALSE(responder->read_message(std::span(*first).first(40)));
}

TEST(Base64, EncodesAndDecodesEveryVariantStrictly)
{
    struct Case {
        const char* bytes;
        Base64Variant variant;
        const char* text;
    };
    // Inputs of one, two and six bytes give two, one and no padding characters. The bytes 0xfb
    // 0xff encode to the two characters that differ between the alphabets.
    std::vector<Case> const cases {
        {"", Base64Variant::Standard, ""},
        {"f", Base64Variant::Standard, "Zg=="},
        {"fo", Base64Variant::Standard, "Zm8="},
        {"foobar", Base64Variant::Standard, "Zm9vYmFy"},
        {"fo", Base64Variant::StandardUnpadded, "Zm8"},
        {"\xfb\xff", Base64Variant::UrlSafe, "-_8="},
        {"\xfb\xff", Base64Variant::UrlSafeUnpadded, "-_8"},
        {"\xfb\xff", Base64Variant::Standard, "+/8="},
    };
    for (auto const& c : cases) {
        std::string_view const bytes(c.bytes);
        auto const span = std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        EXPECT_EQ(encode_base64(span, c.variant), c.text);
        auto decoded = decode_base64(c.text, c.variant);
        ASSERT_TRUE(decoded) << c.text;
        EXPECT_EQ(std::string(decoded->begin(), decoded->end()), bytes);
    }
    // Decoding is strict. A padded variant needs its padding and an unpadded one refuses it. The
    // URL-safe alphabet refuses + and /, and leading whitespace is not skipped.
    EXPECT_FALSE(decode_base64("Zm8", Base64Variant::Standard));
    EXPECT_FALSE(decode_base64("Zm8=", Base64Variant::StandardUnpadded));
    EXPECT_FALSE(decode_base64("Zm9=", Base64Variant::Standard)); // stray bits
    EXPECT_FALSE(decode_base64("+/8=", Base64Variant::UrlSafe));
    EXPECT_FALSE(decode_base64(" Zm8=", Base64Variant::Standard));
}

} // namespace
