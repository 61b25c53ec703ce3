/*
 * Runs the C++ Noise transport against an external Python responder script started through popen,
 * to show that the two sides interoperate. PythonPeer launches the script with a fixed private key
 * and a protocol version. It reads the port the script prints as its first line, and later reads a
 * JSON summary line that the script prints once the client disconnects. The first test completes a
 * handshake, exchanges authorization, and has a small message and a large message echoed back,
 * then checks what the peer recorded in its summary. The second test expects the handshake to fail
 * when the client expects a different peer key.
 */
#include "orvo/base/json/parse.hpp"
#include "orvo/crypto/hex.hpp"
#include "orvo/crypto/noise/x25519_keypair.hpp"
#include "orvo/crypto/random.hpp"
#include "orvo/crypto/sha256.hpp"
#include "sync/base64.hpp"
#include "sync/static_keypair.hpp"
#include "sync/transport/wire.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

using namespace device_sync;
using namespace device_sync::transport;

// The responder's static private key. It is passed to the script, and peer_key_text uses it to
// derive the public key the client must expect.
constexpr const char* peer_private_hex = "4a3acbfdb163dec651dfa3194dece676d437029c62a408b4c5ea9114246e4893";

// The dissononce-based responder, started for one connection.
class PythonPeer {
public:
    // Starts the script with the key and the version as arguments. If popen fails or the first
    // line is empty, port_ stays 0, and each test asserts against 0 before connecting.
    explicit PythonPeer(int version)
    {
        std::string const command = fmt::format(
            "/usr/bin/python3 {}/sync/noise_peer.py {} {}", LUME_TEST_DATA_DIR, peer_private_hex, version);
        pipe_.reset(::popen(command.c_str(), "r"));
        if (pipe_) {
            std::string line = read_line();
            if (!line.empty())
                port_ = static_cast<std::uint16_t>(std::stoi(line));
        }
    }

    [[nodiscard]] std::uint16_t port() const { return port_; }

    // The summary the peer prints once the client hangs up.
    [[nodiscard]] std::string read_line()
    {
        std::string line;
        char buffer[4096];
        // Each fgets call reads at most 4095 characters, so a longer line is joined across calls
        // until it ends in a newline. At end of stream, whatever partial or empty text has been
        // read is returned.
        while (std::fgets(buffer, sizeof buffer, pipe_.get()) != nullptr) {
            line += buffer;
            if (line.ends_with('\n'))
                break;
        }
        return line;
    }

private:
    struct Closer {
        // pclose waits for the child process to exit, so destroying a PythonPeer blocks until the
        // script has ended.
        void operator()(FILE* file) const { ::pclose(file); }
    };
    std::unique_ptr<FILE, Closer> pipe_;
    std::uint16_t port_ = 0;
};

// Derives the base64 public key from the fixed private key, which is the text form that handshake
// and peer_key() use for the peer.
std::string peer_key_text()
{
    auto bytes = orvo::crypto::hex_decode(peer_private_hex);
    auto pair = orvo::crypto::noise::X25519Keypair::from_private(
        std::span<const std::uint8_t, 32>(bytes->data(), 32));
    return encode_base64(pair->public_key());
}

// Copies the characters as raw bytes. It is used for the pairing code and for payloads that are
// compared with their echoes.
std::vector<std::uint8_t> bytes_of(std::string_view text)
{
    return {text.begin(), text.end()};
}

TEST(SyncNoiseInterop, SessionWithDissononceResponder)
{
    PythonPeer peer(5);
    ASSERT_NE(peer.port(), 0);
    auto material = orvo::crypto::random_bytes(32);
    auto keys = device_keypair(*material);
    ASSERT_TRUE(keys);

    HostResolver resolver;
    auto socket
        = connect_tcp(resolver, "127.0.0.1", peer.port(), std::chrono::seconds(10), std::chrono::seconds(10));
    ASSERT_TRUE(socket) << socket.error().to_string();
    auto const code = bytes_of("123456");
    // The pairing code and device name given here are checked later in the peer's summary, to
    // confirm the peer received them.
    auto connection = handshake(
        std::move(*socket), *keys, peer_key_text(), std::span<const std::uint8_t>(code), "Orvo Lume");
    ASSERT_TRUE(connection) << connection.error().to_string();
    // The connection is held in an optional so that reset() can close it before the summary is
    // read, because the peer prints its summary only after the client hangs up.
    std::optional<NoiseConnection> session(std::move(*connection));
    EXPECT_EQ(session->peer_key(), peer_key_text());

    ASSERT_TRUE(session->send_authorized());
    // The peer pings before it authorizes; the answer happens inside read_message.
    auto authorized = session->read_message();
    ASSERT_TRUE(authorized) << authorized.error().to_string();
    ASSERT_TRUE(std::holds_alternative<ReceivedAuthorized>(*authorized));
    EXPECT_EQ(std::get<ReceivedAuthorized>(*authorized).device_name, "Python peer \u2713");

    auto const small = bytes_of(R"({"publicKey":"x","lastHistory":-1,"lastSubscription":-1})");
    ASSERT_TRUE(session->send_data(DataSubOpcode::StateExchange, small));
    auto echoed = session->read_message();
    ASSERT_TRUE(echoed) << echoed.error().to_string();
    ASSERT_TRUE(std::holds_alternative<ReceivedData>(*echoed));
    EXPECT_EQ(std::get<ReceivedData>(*echoed).sub_opcode, 203);
    EXPECT_EQ(std::get<ReceivedData>(*echoed).payload, small);

    // Incompressible, so it travels as a stream both ways.
    auto large = orvo::crypto::random_bytes(200000);
    ASSERT_TRUE(session->send_data(DataSubOpcode::Subscriptions, *large));
    auto large_echo = session->read_message();
    ASSERT_TRUE(large_echo) << large_echo.error().to_string();
    ASSERT_TRUE(std::holds_alternative<ReceivedData>(*large_echo));
    EXPECT_EQ(std::get<ReceivedData>(*large_echo).payload, *large);

    session.reset();
    // read_line blocks until the script writes its summary line after the closed session.
    auto summary = orvo::json::parse(peer.read_line());
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->find("client_version")->as_int(), 5);
    EXPECT_EQ(summary->find("zero_word")->as_int(), 0);
    EXPECT_EQ(summary->find("first_message_length")->as_int(), 96);
    EXPECT_EQ(summary->find("pairing_code")->as_string(), "123456");
    EXPECT_EQ(summary->find("device_name")->as_string(), "Orvo Lume");
    EXPECT_EQ(summary->find("session_id_length")->as_int(), 36);
    EXPECT_EQ(summary->find("pongs")->as_int(), 1);
    EXPECT_EQ(summary->find("client_key")->as_string(), orvo::crypto::hex_encode(keys->public_key()));
    // The peer lists each data message it received, in order: the small state exchange first, then
    // the 200000-byte stream. The stream is checked by length and SHA-256 rather than by its
    // content.
    auto const& data = summary->find("data")->items();
    ASSERT_EQ(data.size(), 2U);
    EXPECT_EQ(data[0].find("sub")->as_int(), 150);
    EXPECT_EQ(data[0].find("flag")->as_int(), 1);
    EXPECT_EQ(data[1].find("length")->as_int(), 200000);
    EXPECT_EQ(data[1].find("sha256")->as_string(), orvo::crypto::hex_encode(orvo::crypto::sha256(*large)));
}

TEST(SyncNoiseInterop, WrongExpectedKeyNeverCompletes)
{
    PythonPeer peer(5);
    ASSERT_NE(peer.port(), 0);
    auto material = orvo::crypto::random_bytes(32);
    auto keys = device_keypair(*material);
    // other_keys only supplies a public key that the responder does not hold, so the first
    // handshake message is sealed to the wrong key.
    auto other = orvo::crypto::random_bytes(32);
    auto other_keys = device_keypair(*other);
    HostResolver resolver;
    auto socket
        = connect_tcp(resolver, "127.0.0.1", peer.port(), std::chrono::seconds(10), std::chrono::seconds(10));
    ASSERT_TRUE(socket);
    // The responder cannot read a first message sealed to another key, so it hangs up.
    auto connection
        = handshake(std::move(*socket), *keys, other_keys->public_key_base64(), std::nullopt, "Orvo Lume");
    ASSERT_FALSE(connection);
    EXPECT_EQ(connection.error().kind(), SyncError::Kind::Transport);
    EXPECT_TRUE(connection.error().text().starts_with("io: ")) << connection.error().to_string();
}

} // namespace
