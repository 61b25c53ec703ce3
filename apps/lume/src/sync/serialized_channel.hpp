#pragma once

#include "orvo/base/json/error.hpp"
#include "orvo/base/json/value.hpp"
#include "sync/platform_id.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace device_sync {

// A subscribed channel as Grayjay describes it. A pull keeps only its url.
struct SerializedChannel {
    PlatformID id;
    std::string name;
    std::optional<std::string> thumbnail;
    std::optional<std::string> banner;
    std::int64_t subscribers = 0;
    std::optional<std::string> description;
    std::string url;
    std::map<std::string, std::string> links; // written sorted by key
    std::vector<std::string> url_alternatives;

    // The channel this device sends for a channel key (its address text): a YouTube
    // identifier with the key as value, the key as name and url, everything else empty.
    [[nodiscard]] static SerializedChannel for_channel_key(std::string_view key);

    [[nodiscard]] std::string serialize() const;
    void write(orvo::json::Writer& writer) const;
    [[nodiscard]] static orvo::json::Result<SerializedChannel> deserialize(std::string_view json);
    [[nodiscard]] static orvo::json::Result<void> read(
        const orvo::json::Value& value, SerializedChannel& out);

    friend bool operator==(const SerializedChannel&, const SerializedChannel&) = default;
};

} // namespace device_sync
