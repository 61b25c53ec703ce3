#pragma once

#include "orvo/base/json/error.hpp"
#include "orvo/base/json/value.hpp"
#include "sync/serialized_channel.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace device_sync {

// One subscribed channel of a subscriptions package.
struct Subscription {
    SerializedChannel channel;
    std::int64_t creation_time = 0; // seconds since the Unix epoch

    [[nodiscard]] std::string serialize() const;
    void write(orvo::json::Writer& writer) const;
    [[nodiscard]] static orvo::json::Result<Subscription> deserialize(std::string_view json);
    [[nodiscard]] static orvo::json::Result<void> read(const orvo::json::Value& value, Subscription& out);

    friend bool operator==(const Subscription&, const Subscription&) = default;
};

// The subscription this device sends for a channel key, created at `creation_time` seconds.
[[nodiscard]] Subscription subscription_from_key(std::string_view key, std::int64_t creation_time);

} // namespace device_sync
