#pragma once

#include "orvo/base/json/error.hpp"
#include "orvo/base/json/value.hpp"

#include <cstdint>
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

    friend bool operator==(const SyncDeviceInfo&, const SyncDeviceInfo&) = default;
};

} // namespace device_sync
