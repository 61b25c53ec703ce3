/*
 * Tests the sync transport layer: packet encoding and parsing, device keys and base64 key texts,
 * NoiseConnection's framed reads and writes, payload decompression, the protocol version exchange,
 * early handshake failures and HostResolver's lookup threads. ConnectionFixture puts a
 * NoiseConnection on one end of a Unix socket pair and keeps the far end. It also holds the cipher
 * pair that matches the connection's, so a test can encrypt frames for the connection to read and
 * can decrypt the packets the connection writes back. On the wire a frame is a 4-byte length word
 * followed by ciphertext, and each decrypted plaintext is one packet.
 */
#include "orvo/crypto/noise/cipher_state.hpp"
#include "orvo/runtime/gzip.hpp"
#include "orvo/runtime/unique_fd.hpp"
#include "sync/base64.hpp"
#include "sync/static_keypair.hpp"
#include "sync/transport/host_resolver.hpp"
#include "sync/transport/noise_connection.hpp"
#include "sync/transport/packet.hpp"
#include "sync/transport/received_message.hpp"
#include "sync/transport/wire.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <future>
#include <sys/socket.h>
#include <sys/time.h>
#include <vector>

namespace {

using namespace device_sync;
using namespace device_sync::transport;
using orvo::crypto::noise::CipherState;

// The test encrypts with this key and the connection decrypts with it. Only the first three bytes
// are set and the rest are zero.
constexpr std::array<std::uint8_t, 32> to_connection_key {1, 2, 3};
// The connection encrypts with this key and take() decrypts with it.
constexpr std::array<std::uint8_t, 32> from_connection_key {9, 8, 7};

// Builds a payload of `size` copies of `value`, so a test can check lengths and contents without
// writing the bytes out.
std::vector<std::uint8_t> filled(std::size_t size, std::uint8_t value = 0x5a)
{
    return std::vector<std::uint8_t>(size, value);
}

// A connection over a socket pair, with the test holding the far end and the matching ciphers.
class ConnectionFixture : public ::testing::Test {
public:
    // Rebuilds the socket pair, the connection and both test-side ciphers. StreamFaultsEndTheRead
    // calls this again for each case, and the fresh cipher states restart their nonces to match
    // the fresh connection.
    void SetUp() override
    {
        // fds[0] goes to the connection and fds[1] stays with the test as far_.
        int fds[2] = {-1, -1};
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        // A 5-second send and receive timeout on both ends makes a stalled read or write fail the
        // test instead of hanging it.
        timeval timeout {5, 0};
        for (int fd : fds) {
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
            ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
        }
        far_ = orvo::runtime::UniqueFd(fds[1]);
        // The test's ciphers are reassigned here, not only initialised at the field, because each
        // reset connection starts counting nonces from zero again.
        to_connection_ = CipherState(to_connection_key);
        from_connection_ = CipherState(from_connection_key);
        // The connection's session is built from the same two keys, in the order that makes it
        // decrypt what to_connection_ encrypts and encrypt what from_connection_ decrypts.
        orvo::crypto::noise::TransportState session {
            CipherState(from_connection_key), CipherState(to_connection_key)};
        connection_.emplace(
            TcpSocket(orvo::runtime::UniqueFd(fds[0])), std::move(session), "peer", "Orvo Lume");
    }

    // Encrypts one packet with no associated data and writes it to the connection as one frame.
    void feed_frame(std::span<const std::uint8_t> plaintext)
    {
        auto ciphertext = to_connection_.encrypt_with_ad({}, plaintext);
        ASSERT_TRUE(ciphertext);
        feed_raw_frame(*ciphertext);
    }

    // Writes the length word and then the bytes as given, so a test can frame anything, even bytes
    // that do not decrypt.
    void feed_raw_frame(std::span<const std::uint8_t> ciphertext)
    {
        std::vector<std::uint8_t> frame;
        append_u32(frame, static_cast<std::uint32_t>(ciphertext.size()));
        frame.insert(frame.end(), ciphertext.begin(), ciphertext.end());
        ASSERT_TRUE(write_all(far_.get(), frame));
    }

    // Encodes a packet with the same encode_packet the connection uses, then encrypts and frames
    // it.
    void feed(std::uint8_t opcode, std::uint8_t sub, std::uint8_t flag, std::span<const std::uint8_t> payload)
    {
        feed_frame(encode_packet(opcode, sub, flag, payload));
    }

    // Builds a stream segment: opcode 3, sub-opcode `sub` (0 starts a stream, 1 carries data, 2
    // ends it), then the stream id and a second 32-bit word. The word is the total size on a start
    // and the byte offset on data or end. `rest` follows; a start carries the inner packet's
    // opcode, sub-opcode and flag ahead of its first data.
    void feed_segment(std::uint8_t sub, std::uint32_t id, std::uint32_t word, std::vector<std::uint8_t> rest)
    {
        std::vector<std::uint8_t> payload;
        append_u32(payload, id);
        append_u32(payload, word);
        payload.insert(payload.end(), rest.begin(), rest.end());
        feed(3, sub, 0, payload);
    }

    // The next packet the connection wrote.
    Packet take()
    {
        // Reads one frame as the connection wrote it: the 4-byte length word, then exactly that
        // many ciphertext bytes.
        auto length = read_exact(far_.get(), 4);
        EXPECT_TRUE(length);
        if (!length)
            return {};
        auto ciphertext
            = read_exact(far_.get(), read_u32(std::span<const std::uint8_t, 4>(length->data(), 4)));
        auto plaintext = from_connection_.decrypt_with_ad({}, *ciphertext);
        EXPECT_TRUE(plaintext);
        // When any step fails, the expectation records it and an empty Packet comes back, so the
        // test goes on and reports the mismatch.
        auto packet = parse_packet(*plaintext);
        EXPECT_TRUE(packet);
        return packet ? *packet : Packet {};
    }

    // The test's end of the socket pair; the connection owns the other end.
    orvo::runtime::UniqueFd far_;
    // Held in an optional so SetUp can build it in place, and build it again.
    std::optional<NoiseConnection> connection_;
    CipherState to_connection_ {to_connection_key};
    CipherState from_connection_ {from_connection_key};
};

TEST(SyncPacket, ParsesHeaderAndRefusesBadLengths)
{
    // The length word 5 counts the three header bytes (opcode 4, sub-opcode 202, flag 1) plus the
    // two payload bytes, so the whole packet is 4 + 5 = 9 bytes.
    auto const encoded = encode_packet(4, 202, 1, std::vector<std::uint8_t> {0xAA, 0xBB});
    EXPECT_EQ(encoded, (std::vector<std::uint8_t> {5, 0, 0, 0, 4, 202, 1, 0xAA, 0xBB}));
    auto packet = parse_packet(encoded);
    ASSERT_TRUE(packet);
    EXPECT_EQ(*packet, (Packet {4, 202, 1, {0xAA, 0xBB}}));

    // Every prefix shorter than the 7-byte header (length word, opcode, sub-opcode, flag) is
    // refused with the same message.
    for (std::size_t size = 0; size < 7; ++size) {
        auto short_packet = parse_packet(std::span(encoded).first(size));
        ASSERT_FALSE(short_packet);
        EXPECT_EQ(short_packet.error().to_string(), "packet shorter than header (7 bytes)");
    }
    auto wrong = encoded;
    // The length word now claims 9 bytes while 5 follow, so the packet is refused as incomplete,
    // with both numbers carried in the error.
    wrong[0] = 9;
    auto incomplete = parse_packet(wrong);
    ASSERT_FALSE(incomplete);
    EXPECT_EQ(incomplete.error(), (PacketError {PacketError::Kind::Incomplete, 9, 5}));
    EXPECT_EQ(incomplete.error().to_string(), "incomplete packet: size field 9 != actual 5");
}

TEST(SyncKeys, DerivesDeviceKeyAndReadsKeyTexts)
{
    // RFC 7748, section 6.1: Alice's key pair.
    auto material = std::vector<std::uint8_t> {0x77, 0x07, 0x6d, 0x0a, 0x73, 0x18, 0xa5, 0x7d, 0x3c, 0x16,
        0xc1, 0x72, 0x51, 0xb2, 0x66, 0x45, 0xdf, 0x4c, 0x2f, 0x87, 0xeb, 0xc0, 0x99, 0x2a, 0xb1, 0x77, 0xfb,
        0xa5, 0x1d, 0xb9, 0x2c, 0x2a};
    auto keys = device_keypair(material);
    ASSERT_TRUE(keys);
    EXPECT_EQ(keys->public_key_base64(), "hSDwCYkwp1R0i33ctD73Wg2/Og0mOBr066SpjqqbTmo=");

    // Key material must be exactly 32 bytes; 31 is refused.
    auto short_material = device_keypair(std::span(material).first(31));
    ASSERT_FALSE(short_material);
    EXPECT_EQ(short_material.error().to_string(),
        "device key unavailable: device key material has an invalid length");

    std::vector<std::uint8_t> const expected {0xfb, 0xff, 0xfe};
    // The decoder accepts both the standard and the URL-safe alphabet and ignores surrounding
    // whitespace. All four texts give the same three bytes.
    for (auto text : {"+//+", " +//+\n", "-__-", "\t-__-"}) {
        auto decoded = decode_base64_any(text);
        ASSERT_TRUE(decoded) << text;
        EXPECT_EQ(*decoded, expected) << text;
    }
    // With padding and without it, a short final group is accepted.
    auto padded = decode_base64_any("+/8=");
    ASSERT_TRUE(padded);
    EXPECT_EQ(*padded, (std::vector<std::uint8_t> {0xfb, 0xff}));
    auto unpadded = decode_base64_any("_-8");
    ASSERT_TRUE(unpadded);
    EXPECT_EQ(*unpadded, (std::vector<std::uint8_t> {0xff, 0xef}));
    // Refused here: a final character whose low bits are not zero, mixing the two alphabets,
    // characters from neither alphabet, and padding beyond what the length needs.
    for (auto text : {"+/9=", "a+b_", "not base64!", "+/8=="}) {
        auto refused = decode_base64_any(text);
        ASSERT_FALSE(refused) << text;
        EXPECT_EQ(refused.error().to_string(), "pairing failed: invalid base64 value");
    }
}

TEST_F(ConnectionFixture, SendSplitsLongPayloadsIntoStreams)
{
    // Each case gives a payload size and the segments it is expected to be split into. An empty
    // list means it is sent as one packet.
    struct Case {
        std::size_t size;
        std::vector<std::pair<std::uint8_t, std::size_t>>
            segments; // sub-opcode, payload bytes after the header
    };
    // A single packet carries at most 65512 payload bytes. A start segment spends 8 on id and word
    // and 3 on the carried header, leaving 65501. Data and end segments spend only the 8, leaving
    // 65504. So 65512 goes in one packet, 65513 splits into 65501 + 12, and 65501 + 65504 + 65504
    // needs three segments.
    std::vector<Case> const cases {
        {65512, {}},
        {65513, {{0, 65501}, {2, 12}}},
        {65501 + 65504 + 65504, {{0, 65501}, {1, 65504}, {2, 65504}}},
    };
    // Stream ids are expected to start at 0 and count only sends that were split; the unsplit case
    // does not use an id.
    std::uint32_t expected_id = 0;
    for (auto const& c : cases) {
        auto const payload = filled(c.size);
        // The far end is read on another thread while send runs, so a payload larger than the
        // socket buffer cannot block the write. Reading stops after a packet that is not a stream
        // segment or after a stream's end segment.
        auto reader = std::async(std::launch::async, [&] {
            std::vector<Packet> packets {take()};
            while (packets.back().opcode == 3 && packets.back().sub_opcode != 2)
                packets.push_back(take());
            return packets;
        });
        ASSERT_TRUE(connection_->send(4, 202, payload, Compression::Off));
        auto packets = reader.get();
        if (c.segments.empty()) {
            ASSERT_EQ(packets.size(), 1U);
            EXPECT_EQ(packets[0], (Packet {4, 202, 0, payload}));
            continue;
        }
        ASSERT_EQ(packets.size(), c.segments.size());
        std::size_t offset = 0;
        for (std::size_t i = 0; i < packets.size(); ++i) {
            auto header = split_segment_header(packets[i].payload);
            ASSERT_TRUE(header);
            EXPECT_EQ(packets[i].opcode, 3);
            EXPECT_EQ(packets[i].flag, 0);
            EXPECT_EQ(packets[i].sub_opcode, c.segments[i].first);
            EXPECT_EQ(header->stream_id, expected_id);
            // The start segment's word is the whole payload size, and its rest begins with the
            // inner packet's opcode, sub-opcode and flag, the flag 0 because compression is off.
            // Later segments carry their byte offset in the word.
            if (i == 0) {
                EXPECT_EQ(header->word, c.size);
                EXPECT_EQ(header->rest.size(), c.segments[i].second + 3);
                EXPECT_EQ(header->rest[0], 4);
                EXPECT_EQ(header->rest[1], 202);
            } else {
                EXPECT_EQ(header->word, offset);
                EXPECT_EQ(header->rest.size(), c.segments[i].second);
            }
            offset += c.segments[i].second;
        }
        EXPECT_EQ(offset, c.size);
        ++expected_id;
    }

    // The size check is made on the uncompressed payload, so one byte over payload_bound is
    // refused even with compression on.
    auto too_large = connection_->send(4, 202, filled(payload_bound + 1), Compression::On);
    ASSERT_FALSE(too_large);
    EXPECT_EQ(too_large.error().text(), "outgoing sync payload exceeds resource bound");
}

TEST_F(ConnectionFixture, ReadAnswersPingsAndSkipsUnknownPackets)
{
    // Six packets are queued before any read. The read must answer one of them with a packet of
    // opcode 1, pass over the unknown opcode 7, the opcode 2 packet with sub-opcode 9 and the
    // stray stream segment with sub-opcode 5, and return at the opcode 2, sub-opcode 0 packet.
    feed(0, 0, 0, {});
    feed(7, 0, 0, filled(3));
    feed(2, 9, 0, {});
    feed(3, 5, 0, filled(12));
    feed(1, 0, 0, {});
    feed(2, 0, 0, {});
    auto message = connection_->read_message();
    ASSERT_TRUE(message) << message.error().to_string();
    // An authorization packet with an empty payload gives an empty name.
    EXPECT_EQ(*message, ReceivedMessage(ReceivedAuthorized {""}));
    // Exactly one reply is written during the read.
    EXPECT_EQ(take(), (Packet {1, 0, 0, {}}));

    // Two length-prefixed fields: 3 and "abc", then a length of 10 with only 3 bytes after it. The
    // name is taken from the second field, cut to the bytes present, and the invalid byte 0xff
    // becomes U+FFFD.
    std::vector<std::uint8_t> cut_name {3, 'a', 'b', 'c', 10, 'P', 'h', 0xff};
    feed(2, 0, 0, cut_name);
    EXPECT_EQ(*connection_->read_message(), ReceivedMessage(ReceivedAuthorized {"Ph\uFFFD"}));
    feed(2, 1, 0, {});
    EXPECT_EQ(*connection_->read_message(), ReceivedMessage(ReceivedRefused {}));
}

TEST_F(ConnectionFixture, ReadsDataPlainCompressedAndStreamed)
{
    // Flag 0 is passed through as it is, and the sub-opcode comes back as the data's kind.
    feed(4, 203, 0, filled(5));
    EXPECT_EQ(*connection_->read_message(), ReceivedMessage(ReceivedData {203, filled(5)}));

    // Flag 1 marks a gzip payload, here 100000 bytes before compression, which the read expands
    // before returning it.
    auto gzipped = orvo::runtime::gzip_compress(filled(100000), 6);
    feed(4, 202, 1, *gzipped);
    EXPECT_EQ(*connection_->read_message(), ReceivedMessage(ReceivedData {202, filled(100000)}));

    // A completed stream that carries anything but data is dropped.
    feed_segment(0, 1, 4, {2, 0, 0, 1, 2});
    // Stream 1 (total 4, carried opcode 2) ends complete, but the read skips it and goes on to
    // stream 2.
    feed_segment(2, 1, 2, {3, 4});
    // Stream 2 carries 70000 bytes of data with sub-opcode 203: 60000 in the start, 5000 at offset
    // 60000, and the last 5000 at offset 65000 in the end segment.
    std::vector<std::uint8_t> first {4, 203, 0};
    auto const body = filled(70000, 3);
    first.insert(first.end(), body.begin(), body.begin() + 60000);
    feed_segment(0, 2, 70000, first);
    feed_segment(1, 2, 60000, std::vector<std::uint8_t>(body.begin() + 60000, body.begin() + 65000));
    feed_segment(2, 2, 65000, std::vector<std::uint8_t>(body.begin() + 65000, body.end()));
    EXPECT_EQ(*connection_->read_message(), ReceivedMessage(ReceivedData {203, body}));
}

TEST_F(ConnectionFixture, ReadRefusesFramesAndPayloadsOverTheirBounds)
{
    // The largest frame is read: a 65519-byte packet plus its tag.
    feed(4, 203, 0, filled(max_packet_payload));
    // A payload of max_packet_payload fills the largest frame the read accepts.
    auto largest = connection_->read_message();
    ASSERT_TRUE(largest) << largest.error().to_string();

    // Only a length word is written; the read refuses it from its value before reading any
    // ciphertext.
    std::vector<std::uint8_t> word;
    append_u32(word, 65536);
    ASSERT_TRUE(write_all(far_.get(), word));
    auto too_large = connection_->read_message();
    ASSERT_FALSE(too_large);
    EXPECT_EQ(too_large.error().to_string(), "transport error: frame too large: 65536");
}

TEST(SyncTransport, DecompressionFailuresAndBounds)
{
    // Only opcode 4 is data. An opcode 4 packet with flag 0 comes back as it is.
    auto plain = decompress_payload(Packet {4, 150, 0, filled(3)});
    ASSERT_TRUE(plain && *plain);
    EXPECT_EQ(**plain, ReceivedMessage(ReceivedData {150, filled(3)}));
    // Another opcode gives an empty optional, not an error, even with the compression flag set.
    auto other = decompress_payload(Packet {2, 0, 1, filled(3)});
    ASSERT_TRUE(other);
    EXPECT_FALSE(*other);

    // Thirty bytes that are not gzip fail with an I/O error.
    auto garbage = decompress_payload(Packet {4, 150, 1, filled(30)});
    ASSERT_FALSE(garbage);
    EXPECT_TRUE(garbage.error().text().starts_with("io: "));

    // The bound is inclusive: payload_bound decompressed bytes are accepted and one more is
    // refused, so a small compressed packet cannot expand past the bound.
    auto exact = orvo::runtime::gzip_compress(filled(payload_bound), 6);
    auto at_bound = decompress_payload(Packet {4, 150, 1, *exact});
    ASSERT_TRUE(at_bound) << at_bound.error().to_string();
    auto bomb = orvo::runtime::gzip_compress(filled(payload_bound + 1), 6);
    auto over = decompress_payload(Packet {4, 150, 1, *bomb});
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error().text(), "decompressed sync payload exceeds resource bound");
}

TEST_F(ConnectionFixture, StreamFaultsEndTheRead)
{
    // Each case gives a name, how to feed the connection, and the transport error the read must
    // end with.
    struct Case {
        const char* name;
        std::function<void(ConnectionFixture&)> feed;
        const char* error;
    };
    // Opens stream `id` with a total of 10 bytes, carried header {4, 0, 0} and 1 byte of data,
    // leaving it open at offset 1.
    auto start = [](ConnectionFixture& f, std::uint32_t id) { f.feed_segment(0, id, 10, {4, 0, 0, 1}); };
    // Cases, in order: a segment shorter than the 8-byte id and word; a start missing its carried
    // header; a total over payload_bound; a first part longer than its total; reuse of an open id;
    // a fifth open stream; and data or end segments for unknown ids, at the wrong offset, past the
    // total, or ending short of the total.
    std::vector<Case> const cases {
        {"short header", [](ConnectionFixture& f) { f.feed(3, 0, 0, filled(7)); },
            "stream segment too short"},
        {"start without carried header",
            [](ConnectionFixture& f) {
                f.feed_segment(0, 1, 10, {4, 0});
            },
            "stream segment too short"},
        {"total over bound",
            [](ConnectionFixture& f) {
                f.feed_segment(0, 1, payload_bound + 1, {4, 0, 0});
            },
            "stream declaration exceeds resource bounds"},
        {"first part over total",
            [](ConnectionFixture& f) {
                f.feed_segment(0, 1, 1, {4, 0, 0, 1, 2});
            },
            "stream declaration exceeds resource bounds"},
        {"reused id",
            [&](ConnectionFixture& f) {
                start(f, 1);
                start(f, 1);
            },
            "stream declaration exceeds resource bounds"},
        {"fifth stream",
            [&](ConnectionFixture& f) {
                for (std::uint32_t id = 0; id < 5; ++id)
                    start(f, id);
            },
            "stream declaration exceeds resource bounds"},
        {"data for unknown id", [](ConnectionFixture& f) { f.feed_segment(1, 3, 0, {1}); },
            "stream data for unknown id"},
        {"data at wrong offset",
            [&](ConnectionFixture& f) {
                start(f, 1);
                f.feed_segment(1, 1, 2, {1});
            },
            "stream offset mismatch"},
        {"data past total",
            [&](ConnectionFixture& f) {
                start(f, 1);
                f.feed_segment(1, 1, 1, filled(10));
            },
            "stream data exceeds declared size"},
        {"end for unknown id", [](ConnectionFixture& f) { f.feed_segment(2, 3, 0, {1}); },
            "stream end for unknown id"},
        {"end at wrong offset",
            [&](ConnectionFixture& f) {
                start(f, 1);
                f.feed_segment(2, 1, 0, {1});
            },
            "stream offset mismatch at end"},
        {"end past total",
            [&](ConnectionFixture& f) {
                start(f, 1);
                f.feed_segment(2, 1, 1, filled(10));
            },
            "stream end exceeds declared size"},
        {"end short of total",
            [&](ConnectionFixture& f) {
                start(f, 1);
                f.feed_segment(2, 1, 1, filled(2));
            },
            "reassembled stream size mismatch"},
    };
    for (auto const& c : cases) {
        // Each case gets a fresh socket pair and connection, since a failed read leaves the old
        // connection and its cipher nonces in an unknown state.
        TearDown();
        SetUp();
        c.feed(*this);
        auto message = connection_->read_message();
        ASSERT_FALSE(message) << c.name;
        EXPECT_EQ(message.error().to_string(), std::string("transport error: ") + c.error) << c.name;
    }
}

TEST(SyncTransport, VersionExchangeAndHandshakeResponseBound)
{
    struct Case {
        std::int32_t peer_version;
        const char* error; // empty when accepted
    };
    // Version 4 is the lowest accepted, and higher versions are taken as they are. -1 is written
    // as an unsigned word and read back as the signed -1, so it too is refused as below the
    // minimum.
    std::vector<Case> const cases {
        {4, ""},
        {99, ""},
        {3, "transport error: peer protocol version 3 < minimum 4"},
        {-1, "transport error: peer protocol version -1 < minimum 4"},
    };
    for (auto const& c : cases) {
        int fds[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        orvo::runtime::UniqueFd ours(fds[0]);
        orvo::runtime::UniqueFd theirs(fds[1]);
        std::vector<std::uint8_t> word;
        // The peer's word is written before the exchange starts, so the exchange's read finds it
        // already waiting.
        append_u32(word, static_cast<std::uint32_t>(c.peer_version));
        ASSERT_TRUE(write_all(theirs.get(), word));
        auto version = exchange_protocol_version(ours.get());
        auto sent = read_exact(theirs.get(), 4);
        // Whatever the peer sends, this side sends version 5 as a little-endian word.
        EXPECT_EQ(*sent, (std::vector<std::uint8_t> {5, 0, 0, 0}));
        if (*c.error == '\0') {
            ASSERT_TRUE(version);
            EXPECT_EQ(*version, c.peer_version);
        } else {
            ASSERT_FALSE(version);
            EXPECT_EQ(version.error().to_string(), c.error);
        }
    }

    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    orvo::runtime::UniqueFd theirs(fds[1]);
    // The scripted peer answers the version exchange with 5, then announces a handshake response
    // of 65536 bytes, which is refused from the length alone.
    std::vector<std::uint8_t> reply;
    append_u32(reply, 5);
    append_u32(reply, 65536);
    ASSERT_TRUE(write_all(theirs.get(), reply));
    auto material = filled(32, 7);
    auto keys = device_keypair(material);
    auto connection
        = handshake(orvo::runtime::UniqueFd(fds[0]), *keys, keys->public_key_base64(), std::nullopt, "x");
    ASSERT_FALSE(connection);
    EXPECT_EQ(connection.error().to_string(), "transport error: handshake response too large: 65536");

    // 465 bytes of pairing code make a Noise_N message longer than its 512-byte buffer.
    int code_fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, code_fds), 0);
    orvo::runtime::UniqueFd code_peer(code_fds[1]);
    std::vector<std::uint8_t> version;
    append_u32(version, 5);
    ASSERT_TRUE(write_all(code_peer.get(), version));
    // The handshake fails inside the Noise layer, so only the error's prefix is checked.
    auto const long_code = filled(465);
    auto too_long = handshake(orvo::runtime::UniqueFd(code_fds[0]), *keys, keys->public_key_base64(),
        std::span<const std::uint8_t>(long_code), "x");
    ASSERT_FALSE(too_long);
    EXPECT_TRUE(too_long.error().to_string().starts_with("transport error: noise: "))
        << too_long.error().to_string();

    // An unreadable peer key is refused before the socket is used, so an empty descriptor is
    // enough here.
    auto bad_key = handshake(orvo::runtime::UniqueFd(), *keys, "???", std::nullopt, "x");
    ASSERT_FALSE(bad_key);
    EXPECT_EQ(bad_key.error().to_string(), "pairing failed: invalid base64 value");
}

// The threads this process runs.
std::size_t thread_count()
{
    // Counts the entries under /proc/self/task, one per thread, which makes this helper
    // Linux-only.
    return static_cast<std::size_t>(
        std::ranges::distance(std::filesystem::directory_iterator("/proc/self/task")));
}

TEST(HostResolver, LookupsLeftBehindByTheirCallersEndWithTheResolver)
{
    using namespace std::chrono_literals;
    // Counted before the resolver exists, so the check after its scope shows whether any lookup
    // thread survived it.
    const std::size_t before = thread_count();
    {
        HostResolver resolver;
        // Given no time, a caller goes on at once and the name is looked up on a thread.
        for (int i = 0; i < 8; ++i) {
            // With a deadline of now, each call returns at once and its lookup goes on in the
            // background. Eight of them leave threads running when the resolver's scope ends.
            static_cast<void>(resolver.resolve("localhost", 12315, Clock::now()));
        }
        // A numeric address needs no lookup, whatever the deadline.
        EXPECT_TRUE(resolver.resolve("127.0.0.1", 12315, Clock::now()));
        // With ten seconds allowed, the lookup has to finish and succeed.
        const auto named = resolver.resolve("localhost", 12315, Clock::now() + 10s);
        EXPECT_TRUE(named) << named.error();
    }
    EXPECT_EQ(thread_count(), before) << "a lookup's thread outlived its resolver";
}

} // namespace
