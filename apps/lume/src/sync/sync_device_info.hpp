#pragma once

#include "orvo/base/json/error.hpp"
#include "orvo/base/json/value.hpp"
#include "sync/sync_error.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace device_sync {

// A Grayjay device's description, as a pairing invite carries it. Read only; bounds are checked
// by the transport after reading.
struct SyncDeviceInfo {
    std::string public_key; // base64 text in any accepted form
    std::vector<std::string> addresses; // host names or addresses, tried in order
    std::int32_t port = 0;
    std::optional<std::string> pairing_code;

    // Reads the record from JSON text (a pasted invite or the decoded invite bytes).
    [[nodiscard]] static orvo::json::Result<SyncDeviceInfo> deserialize(std::string_view json);
    [[nodiscard]] static orvo::json::Result<void> read(const orvo::json::Value& value, SyncDeviceInfo& out);

    // Checks the bounds of a description from an invite or a stored route: a key of 32 bytes in
    // any accepted base64 form ("invalid base64 value"), 1 to 8 addresses of 1 to 255 bytes, a
    // port of 1 to 65535 and a pairing code of at most 1024 bytes (else "pairing metadata is
    // malformed or exceeds its bounds"). Both fail as pairing errors.
    [[nodiscard]] std::expected<void, SyncError> validate() const;

    friend bool operator==(const SyncDeviceInfo&, const SyncDeviceInfo&) = default;
};

} // namespace device_sync
