#pragma once

#include "orvo/base/json/error.hpp"
#include "orvo/base/json/value.hpp"
#include "sync/peer_record.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace device_sync {

// The peer store file's content.
struct PeerFile {
    std::uint32_t version = 1;
    std::vector<PeerRecord> peers;

    // Pretty-printed JSON, as the file holds it.
    [[nodiscard]] std::string serialize() const;
    [[nodiscard]] static orvo::json::Result<PeerFile> deserialize(std::string_view json);
    [[nodiscard]] static orvo::json::Result<void> read(const orvo::json::Value& value, PeerFile& out);

    friend bool operator==(const PeerFile&, const PeerFile&) = default;
};

} // namespace device_sync
