#pragma once

#include "orvo/base/json/error.hpp"
#include "orvo/base/json/value.hpp"
#include "sync/subscription.hpp"
#include "sync/sync_snapshot.hpp"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace device_sync {

// The subscriptions a push sends and a pull receives.
struct SyncSubscriptionsPackage {
    std::vector<Subscription> subscriptions;
    std::map<std::string, std::int64_t> subscription_removals; // channel address -> when it was unsubscribed

    // One subscription per key, in key order, all created at `creation_time`.
    [[nodiscard]] static SyncSubscriptionsPackage for_channel_keys(
        const std::vector<std::string>& keys, std::int64_t creation_time);

    // One subscription per channel of the snapshot, in order, created when the snapshot says
    // (`now` where it does not know), and the snapshot's removals.
    [[nodiscard]] static SyncSubscriptionsPackage for_snapshot(
        const SyncSnapshot& snapshot, std::int64_t now);

    [[nodiscard]] std::string serialize() const;
    [[nodiscard]] static orvo::json::Result<SyncSubscriptionsPackage> deserialize(std::string_view json);
    [[nodiscard]] static orvo::json::Result<void> read(
        const orvo::json::Value& value, SyncSubscriptionsPackage& out);

    friend bool operator==(const SyncSubscriptionsPackage&, const SyncSubscriptionsPackage&) = default;
};

} // namespace device_sync
