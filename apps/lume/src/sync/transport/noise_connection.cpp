/*
 * Sends and receives the sync protocol over one Noise transport session on a TCP socket. Outgoing
 * payloads go through send, which gzips Data payloads and then either wraps them in one packet or
 * splits them into a stream of segment packets. write_packet encrypts each packet and frames it
 * with a four-byte little-endian length. Incoming frames go through read_packet, which reads,
 * decrypts and parses one frame, and read_message, which loops over packets, answering pings and
 * feeding segments to the stream assembler, until a data, authorization or refusal message is
 * ready. The cipher states, the open streams and the next stream id carry over from call to call.
 */
#include "sync/transport/noise_connection.hpp"

#include "orvo/base/try.hpp"
#include "orvo/base/utf8.hpp"
#include "orvo/crypto/uuid.hpp"
#include "orvo/runtime/gzip.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace device_sync::transport {

namespace {

// A start segment's header before its data: the stream id and the total as two four-byte words,
// then the carried opcode, sub-opcode and flag.
constexpr std::size_t stream_start_header = 11;
// With max_packet_payload at 65535 - 16 - 7 = 65512, a start segment carries 65501 payload bytes
// and every later one 65504, since its header is only the id and offset words. Each segment packet
// plus the 16 bytes reserved for the tag then fills a frame of exactly 65535.
constexpr std::size_t first_stream_chunk = max_packet_payload - stream_start_header;
constexpr std::size_t later_stream_chunk = max_packet_payload - 8;
constexpr int gzip_level = 6;

} // namespace

NoiseConnection::NoiseConnection(TcpSocket socket, orvo::crypto::noise::TransportState session,
    std::string peer_key, std::string device_name)
    : socket_(std::move(socket))
    , session_(std::move(session))
    , peer_key_(std::move(peer_key))
    , device_name_(std::move(device_name))
{ }

// The payload is two fields, the fresh session id and the device name, each preceded by a one-byte
// length; authorized_name on the receiving side skips the first field and reads the second.
std::expected<void, SyncError> NoiseConnection::send_authorized()
{
    auto session_id = orvo::crypto::uuid_v4();
    if (!session_id)
        return std::unexpected(SyncError::transport(session_id.error().message));
    // The name is cut to 255 bytes so its length fits the one-byte prefix; the cut counts bytes,
    // not characters.
    std::string_view const name = std::string_view(device_name_).substr(0, 255);
    std::vector<std::uint8_t> payload;
    payload.push_back(static_cast<std::uint8_t>(session_id->size()));
    payload.insert(payload.end(), session_id->begin(), session_id->end());
    payload.push_back(static_cast<std::uint8_t>(name.size()));
    payload.insert(payload.end(), name.begin(), name.end());
    // Authorization with sub-opcode 0 is what read_message reports as ReceivedAuthorized; it is
    // never compressed.
    return send(static_cast<std::uint8_t>(PacketOpcode::Authorization), 0, payload, Compression::Off);
}

std::expected<void, SyncError> NoiseConnection::send_data(
    DataSubOpcode sub_opcode, std::span<const std::uint8_t> payload)
{
    // Data is the only opcode send compresses, so send_data always gzips.
    return send(static_cast<std::uint8_t>(PacketOpcode::Data), static_cast<std::uint8_t>(sub_opcode), payload,
        Compression::On);
}

std::expected<void, SyncError> NoiseConnection::send(std::uint8_t opcode, std::uint8_t sub_opcode,
    std::span<const std::uint8_t> payload, Compression compression)
{
    // The bound is checked before compressing, so oversized input is refused without work, and
    // again afterwards, because gzip output can be larger than its input.
    if (payload.size() > payload_bound)
        return std::unexpected(SyncError::transport("outgoing sync payload exceeds resource bound"));
    std::vector<std::uint8_t> compressed;
    std::uint8_t flag = 0;
    // Only Data packets with compression on are gzipped, and flag 1 tells decompress_payload on
    // the peer to gunzip. payload is rebound to the compressed buffer, which lives until the call
    // ends.
    if (opcode == static_cast<std::uint8_t>(PacketOpcode::Data) && compression == Compression::On) {
        auto gzipped = orvo::runtime::gzip_compress(payload, gzip_level);
        if (!gzipped)
            return std::unexpected(SyncError::io(gzipped.error()));
        compressed = std::move(*gzipped);
        payload = compressed;
        flag = 1;
    }
    if (payload.size() > payload_bound)
        return std::unexpected(SyncError::transport("encoded sync payload exceeds resource bound"));
    // A payload of up to 65512 bytes goes as one packet; anything longer becomes a stream.
    if (payload.size() <= max_packet_payload)
        return write_packet(encode_packet(opcode, sub_opcode, flag, payload));

    // Each stream takes the next id from a per-connection counter that wraps at 2^32.
    std::uint32_t const stream_id = next_stream_id_++;
    auto const total = static_cast<std::uint32_t>(payload.size());
    auto const segment_opcode = static_cast<std::uint8_t>(PacketOpcode::StreamSegment);
    std::vector<std::uint8_t> segment;
    segment.reserve(max_packet_payload);
    append_u32(segment, stream_id);
    append_u32(segment, total);
    // The outer segment packet has flag 0. The carried packet's opcode, sub-opcode and flag travel
    // inside the start segment, and the flag stays 1 for a gzipped payload, so the peer gunzips
    // only after reassembly.
    segment.push_back(opcode);
    segment.push_back(sub_opcode);
    segment.push_back(flag);
    // The payload is longer than max_packet_payload here, so it always holds the full first chunk.
    segment.insert(segment.end(), payload.begin(), payload.begin() + first_stream_chunk);
    if (auto written
        = write_packet(encode_packet(segment_opcode, static_cast<std::uint8_t>(Segment::Start), 0, segment));
        !written)
        return written;
    std::size_t offset = first_stream_chunk;
    // Example: a 100000-byte payload sends a start segment with bytes 0 to 65500, then an End
    // segment at offset 65501, because the remaining 34499 bytes fit one segment. A 200000-byte
    // payload sends Data segments at offsets 65501 and 131005, then an End at 196509 with 3491
    // bytes.
    while (offset < payload.size()) {
        std::size_t const remaining = payload.size() - offset;
        std::size_t const part = std::min(remaining, later_stream_chunk);
        if (offset + part > total)
            return std::unexpected(SyncError::transport("stream segment bounds are invalid"));
        // A segment is End exactly when the rest fits, so every stream closes with one End
        // segment, even when the last part is shorter than a full chunk.
        auto const kind = remaining > later_stream_chunk ? Segment::Data : Segment::End;
        segment.clear();
        append_u32(segment, stream_id);
        append_u32(segment, static_cast<std::uint32_t>(offset));
        segment.insert(segment.end(), payload.begin() + static_cast<std::ptrdiff_t>(offset),
            payload.begin() + static_cast<std::ptrdiff_t>(offset + part));
        if (auto written
            = write_packet(encode_packet(segment_opcode, static_cast<std::uint8_t>(kind), 0, segment));
            !written)
            return written;
        offset += part;
    }
    return {};
}

std::expected<void, SyncError> NoiseConnection::write_packet(std::span<const std::uint8_t> packet)
{
    // Each packet is encrypted separately with empty associated data and advances the send cipher
    // state, so packets must reach the peer in the order they were encrypted.
    auto ciphertext = session_.send.encrypt_with_ad({}, packet);
    if (!ciphertext)
        return std::unexpected(SyncError::noise(ciphertext.error().message));
    // The ciphertext may be at most the plaintext plus one tag, and it must fit the frame limit
    // that the reader enforces.
    if (ciphertext->size() > packet.size() + orvo::crypto::noise::tag_length
        || ciphertext->size() > max_frame_length)
        return std::unexpected(SyncError::transport("Noise produced an invalid ciphertext length"));
    std::vector<std::uint8_t> frame;
    frame.reserve(4 + ciphertext->size());
    // A frame is the ciphertext's length as a four-byte little-endian word, followed by the
    // ciphertext.
    append_u32(frame, static_cast<std::uint32_t>(ciphertext->size()));
    frame.insert(frame.end(), ciphertext->begin(), ciphertext->end());
    return socket_.write_all(frame);
}

std::expected<Packet, SyncError> NoiseConnection::read_packet()
{
    // The byte count taken before this frame lets stalled tell whether any part of the frame had
    // arrived when the read stopped.
    std::uint64_t const before = socket_.bytes_read();
    auto stalled = [&] {
        // The flag is set only when the read timed out and either part of this frame had arrived
        // or a stream is still open; a decryption or parse failure leaves it as it was.
        stalled_mid_message_ = timed_out() && (socket_.bytes_read() != before || streams_.open_streams() > 0);
    };
    auto length_word = socket_.read_exact(4);
    if (!length_word) {
        stalled();
        return std::unexpected(std::move(length_word.error()));
    }
    std::uint32_t const length = read_u32(std::span<const std::uint8_t, 4>(length_word->data(), 4));
    // The length is checked before the body is read, so a bogus length never sizes a buffer beyond
    // 65535 bytes.
    if (length > max_frame_length)
        return std::unexpected(SyncError::transport(fmt::format("frame too large: {}", length)));
    auto ciphertext = socket_.read_exact(length);
    if (!ciphertext) {
        stalled();
        return std::unexpected(std::move(ciphertext.error()));
    }
    // The receive cipher state must match the peer's send state frame by frame; a frame that fails
    // to decrypt ends the read with a Noise error.
    auto plaintext = session_.receive.decrypt_with_ad({}, *ciphertext);
    if (!plaintext)
        return std::unexpected(SyncError::noise(plaintext.error().message));
    auto packet = parse_packet(*plaintext);
    if (!packet)
        return std::unexpected(
            SyncError::transport(fmt::format("frame decode: {}", packet.error().to_string())));
    return std::move(*packet);
}

namespace {

// The device name of an authorization payload: a skipped length-prefixed field, then the
// length-prefixed name; anything cut short gives an empty or shortened name.
std::string authorized_name(std::span<const std::uint8_t> payload)
{
    if (payload.empty())
        return {};
    // Example: [3, a, b, c, 4, 'p', 'i', 'x', 'e'] gives skip 4, length 4 and the name "pixe".
    // With the last byte missing the name is "pix", and a payload that ends at or before the
    // name's length byte gives an empty name.
    std::size_t const skip = 1 + static_cast<std::size_t>(payload[0]);
    if (skip >= payload.size())
        return {};
    std::size_t const length = payload[skip];
    auto const name = payload.subspan(skip + 1, std::min(length, payload.size() - skip - 1));
    // Bytes that are not valid UTF-8 are converted lossily rather than rejected.
    return orvo::utf8::to_lossy(std::string_view(reinterpret_cast<const char*>(name.data()), name.size()));
}

} // namespace

std::expected<ReceivedMessage, SyncError> NoiseConnection::read_message()
{
    // Loops until a message the caller must see arrives. Pings are answered at once with an empty
    // Pong, and pongs, unknown opcodes and authorization packets with other sub-opcodes are
    // skipped.
    while (true) {
        ORVO_TRY(packet, read_packet());
        switch (packet->opcode) {
        case static_cast<std::uint8_t>(PacketOpcode::Ping):
            ORVO_TRY_VOID(
                write_packet(encode_packet(static_cast<std::uint8_t>(PacketOpcode::Pong), 0, 0, {})));
            break;
        case static_cast<std::uint8_t>(PacketOpcode::Authorization):
            if (packet->sub_opcode == 0)
                return ReceivedAuthorized {authorized_name(packet->payload)};
            if (packet->sub_opcode == 1)
                return ReceivedRefused {};
            break;
        case static_cast<std::uint8_t>(PacketOpcode::StreamSegment): {
            // A segment that leaves its stream open yields nothing and the loop goes on; a fault
            // reported by the assembler ends the read.
            ORVO_TRY(completed, streams_.accept(packet->sub_opcode, packet->payload));
            if (!*completed)
                break;
            // A completed stream is handled like a data packet; anything else it carried is dropped.
            ORVO_TRY(message, decompress_payload(**completed));
            if (*message)
                return std::move(**message);
            break;
        }
        case static_cast<std::uint8_t>(PacketOpcode::Data): {
            // For a Data packet decompress_payload always yields a message, so the double
            // dereference holds.
            ORVO_TRY(message, decompress_payload(*packet));
            return std::move(**message);
        }
        default:
            break; // pongs and unknown opcodes
        }
    }
}

} // namespace device_sync::transport
