/*
 * Declares the channel identifier record and its JSON conversion. The defaulted equality compares
 * all five fields.
 */
#pragma once

#include "orvo/base/json/error.hpp"
#include "orvo/base/json/value.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvo::json {
// `write` takes the writer only by reference, so a declaration is enough here.
class Writer;
}

namespace device_sync {

// A channel's identifier on one platform, as Grayjay keys its channels.
struct PlatformID {
    std::string platform;
    std::optional<std::string> value;
    std::optional<std::string> plugin_id;
    std::int32_t claim_type = 0;
    // Stays -1 when a record is read without this trailing value.
    std::int32_t claim_field_type = -1;

    [[nodiscard]] std::string serialize() const;
    void write(orvo::json::Writer& writer) const;
    [[nodiscard]] static orvo::json::Result<PlatformID> deserialize(std::string_view json);
    [[nodiscard]] static orvo::json::Result<void> read(const orvo::json::Value& value, PlatformID& out);

    friend bool operator==(const PlatformID&, const PlatformID&) = default;
};

} // namespace device_sync
