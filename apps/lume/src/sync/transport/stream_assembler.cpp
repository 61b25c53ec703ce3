/*
 * Checks each stream segment against the open stream it belongs to and appends its bytes. Once an
 * end segment brings the collected bytes to exactly the declared total, it hands back the carried
 * packet. Open streams are kept by id in a map. Every segment must continue at the offset reached
 * so far, so one stream's segments must come in order, though different streams may interleave.
 */
#include "sync/transport/stream_assembler.hpp"

namespace device_sync::transport {

std::expected<std::optional<Packet>, SyncError> StreamAssembler::accept(
    std::uint8_t sub_opcode, std::span<const std::uint8_t> payload)
{
    auto const fail = [](const char* text) { return std::unexpected(SyncError::transport(text)); };
    // Sub-opcodes above End are ignored before the header is read.
    if (sub_opcode > static_cast<std::uint8_t>(Segment::End))
        return std::nullopt;
    auto header = split_segment_header(payload);
    if (!header)
        return fail("stream segment too short");

    switch (static_cast<Segment>(sub_opcode)) {
    case Segment::Start: {
        if (header->rest.size() < 3)
            return fail("stream segment too short");
        std::size_t const first_part = header->rest.size() - 3;
        // A start is refused when its declared total exceeds 8 MiB, its first bytes already exceed
        // that total, four streams are already open, or its id is already in use.
        if (header->word > payload_bound || first_part > header->word || streams_.size() >= max_open_streams
            || streams_.contains(header->stream_id))
            return fail("stream declaration exceeds resource bounds");
        Assembly stream;
        stream.total = header->word;
        stream.opcode = header->rest[0];
        stream.sub_opcode = header->rest[1];
        stream.flag = header->rest[2];
        // Memory grows with what arrives, not with what a declaration promises.
        stream.bytes.assign(header->rest.begin() + 3, header->rest.end());
        streams_.emplace(header->stream_id, std::move(stream));
        return std::nullopt;
    }
    case Segment::Data: {
        auto found = streams_.find(header->stream_id);
        if (found == streams_.end())
            return fail("stream data for unknown id");
        auto& stream = found->second;
        // The offset word must equal the bytes collected so far, so a stream's segments cannot
        // skip, overlap or repeat.
        if (header->word != stream.bytes.size())
            return fail("stream offset mismatch");
        // The collected bytes never exceed the total, so this subtraction cannot underflow.
        if (header->rest.size() > stream.total - stream.bytes.size())
            return fail("stream data exceeds declared size");
        stream.bytes.insert(stream.bytes.end(), header->rest.begin(), header->rest.end());
        return std::nullopt;
    }
    case Segment::End: {
        auto found = streams_.find(header->stream_id);
        if (found == streams_.end())
            return fail("stream end for unknown id");
        // The stream is removed before its checks run, so a faulty end segment also discards it.
        Assembly stream = std::move(found->second);
        streams_.erase(found);
        if (header->word != stream.bytes.size())
            return fail("stream offset mismatch at end");
        if (header->rest.size() > stream.total - stream.bytes.size())
            return fail("stream end exceeds declared size");
        stream.bytes.insert(stream.bytes.end(), header->rest.begin(), header->rest.end());
        // Example: with total 100, a start carrying 60 bytes and then an end at offset 60 carrying
        // 40 bytes completes the stream, while an end carrying 30 bytes fails here. A total of 0
        // completes with an empty start and an empty end at offset 0.
        if (stream.bytes.size() != stream.total)
            return fail("reassembled stream size mismatch");
        return Packet {stream.opcode, stream.sub_opcode, stream.flag, std::move(stream.bytes)};
    }
    }
    return std::nullopt;
}

} // namespace device_sync::transport
