// Feeds untrusted bytes to the parts of device sync that read what a peer or a pasted invite
// provides: packet parsing, stream reassembly and invite decoding. The first byte picks the
// part; the rest is its input.
#include "sync/sync_error.hpp"
#include "sync/transport/invite.hpp"
#include "sync/transport/packet.hpp"
#include "sync/transport/stream_assembler.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

namespace {

using namespace device_sync::transport;

void check(bool holds)
{
    if (!holds)
        std::abort();
}

void fuzz_packet(std::span<const std::uint8_t> bytes)
{
    auto packet = parse_packet(bytes);
    if (!packet) {
        check(!packet.error().to_string().empty());
        return;
    }
    // What parses re-encodes to the same bytes.
    auto const encoded = encode_packet(packet->opcode, packet->sub_opcode, packet->flag, packet->payload);
    check(std::ranges::equal(encoded, bytes));
}

// A run of segments, each a sub-opcode byte, a 16-bit little-endian length and that many
// payload bytes, fed to one assembler until it fails, as one connection would be.
void fuzz_streams(std::span<const std::uint8_t> bytes)
{
    StreamAssembler streams;
    while (bytes.size() >= 3) {
        std::uint8_t const sub_opcode = bytes[0] % 4;
        std::size_t const length = std::min<std::size_t>(bytes[1] | (bytes[2] << 8), bytes.size() - 3);
        auto const payload = bytes.subspan(3, length);
        bytes = bytes.subspan(3 + length);
        auto completed = streams.accept(sub_opcode, payload);
        check(streams.open_streams() <= max_open_streams);
        if (!completed)
            return;
        if (*completed)
            check((*completed)->payload.size() <= payload_bound);
    }
}

void fuzz_invite(std::span<const std::uint8_t> bytes)
{
    std::string_view const text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    auto const blob = invite_blob(text);
    check(blob.size() <= text.size());
    auto info = decode_invite(text);
    if (info) {
        check(info->validate().has_value());
        return;
    }
    // Text that is no invite at all says so; anything else that fails is a pairing error.
    check(info.error().kind() == device_sync::SyncError::Kind::Pairing
        || info.error().kind() == device_sync::SyncError::Kind::NotAnInvite);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    std::span<const std::uint8_t> const rest(data + 1, size - 1);
    switch (data[0] % 3) {
    case 0:
        fuzz_packet(rest);
        break;
    case 1:
        fuzz_streams(rest);
        break;
    default:
        fuzz_invite(rest);
        break;
    }
    return 0;
}
