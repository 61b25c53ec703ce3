#pragma once

#include "sync/sync_error.hpp"
#include "sync/transport/packet.hpp"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <vector>

namespace device_sync::transport {

inline constexpr std::size_t payload_bound = 8 * 1024 * 1024;
inline constexpr std::size_t max_open_streams = 4;

enum class Segment : std::uint8_t { Start = 0, Data = 1, End = 2 };

// Puts back together the payloads that a peer sends as stream segments (opcode 3): a start
// segment declares the stream's id, total size and the packet it carries, data segments follow
// in order, and the end segment completes it. At most four streams of at most 8 MiB each are
// open at once. Belongs to one connection.
class StreamAssembler {
public:
    // Takes one received segment. Returns the carried packet when the segment completed its
    // stream; nothing for a segment that leaves the stream open or has an unknown sub-opcode.
    // Any fault of the peer ("stream segment too short", "stream offset mismatch", ...) is an
    // error after which the connection must be dropped.
    [[nodiscard]] std::expected<std::optional<Packet>, SyncError> accept(
        std::uint8_t sub_opcode, std::span<const std::uint8_t> payload);

    [[nodiscard]] std::size_t open_streams() const { return streams_.size(); }

private:
    struct Assembly {
        std::vector<std::uint8_t> bytes;
        std::uint32_t total = 0;
        std::uint8_t opcode = 0;
        std::uint8_t sub_opcode = 0;
        std::uint8_t flag = 0;
    };

    std::map<std::uint32_t, Assembly> streams_;
};

} // namespace device_sync::transport
