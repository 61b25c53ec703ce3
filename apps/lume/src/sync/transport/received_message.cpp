/*
 * Turns a decoded Data packet into a ReceivedData message, gunzipping the payload when its flag is
 * 1.
 */
#include "sync/transport/received_message.hpp"

#include "orvo/runtime/gzip.hpp"
#include "sync/transport/stream_assembler.hpp"

namespace device_sync::transport {

std::expected<std::optional<ReceivedMessage>, SyncError> decompress_payload(const Packet& packet)
{
    if (packet.opcode != static_cast<std::uint8_t>(PacketOpcode::Data))
        return std::nullopt;
    // Any flag other than 1 leaves the payload as it arrived.
    if (packet.flag != 1)
        return ReceivedMessage(ReceivedData {packet.sub_opcode, packet.payload});
    // The limit is one byte past the bound, so the size check below can tell output that exceeds
    // the bound.
    auto inflated = orvo::runtime::gzip_decompress(packet.payload, payload_bound + 1);
    if (!inflated)
        return std::unexpected(SyncError::io(inflated.error()));
    if (inflated->size() > payload_bound)
        return std::unexpected(SyncError::transport("decompressed sync payload exceeds resource bound"));
    return ReceivedMessage(ReceivedData {packet.sub_opcode, std::move(*inflated)});
}

} // namespace device_sync::transport
