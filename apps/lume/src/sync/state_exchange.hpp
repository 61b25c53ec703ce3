#pragma once

#include <cstdint>
#include <string>

namespace device_sync {

// The record that opens a pull. Written only.
struct StateExchange {
    std::string public_key; // this device's key text
    std::int64_t last_history = -1;
    std::int64_t last_subscription = -1;

    // Compact JSON: {"publicKey":…,"lastHistory":-1,"lastSubscription":-1}.
    [[nodiscard]] std::string serialize() const;
};

} // namespace device_sync
