#pragma once

#include "sync/peer_record.hpp"
#include "sync/pull_result.hpp"
#include "sync/sync_error.hpp"
#include "sync/sync_snapshot.hpp"

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace device_sync {

// How the sync worker reaches devices: pairing by invite, pulling a device's subscriptions and
// history, pushing this device's subscriptions, and the routes to the known devices. Used only
// by the worker thread, except that during a sync pass `pull` and `push_subscriptions` run for
// several devices at once, one thread each, while nothing changes the routes; every call
// blocks its thread until the exchange is done.
class SyncTransport {
public:
    SyncTransport() = default;
    SyncTransport(const SyncTransport&) = delete;
    SyncTransport& operator=(const SyncTransport&) = delete;
    virtual ~SyncTransport() = default;

    [[nodiscard]] virtual std::string_view name() const = 0;
    [[nodiscard]] virtual bool is_available() const = 0;
    // Pairs with the device an invite describes and returns its peer id (its key text). The
    // caller owns and wipes `invite`; nothing here keeps or quotes it.
    [[nodiscard]] virtual std::expected<std::string, SyncError> pair(std::string_view invite) = 0;
    // Sends the snapshot's channels, in order, with their subscription times, and its removals
    // as this device's subscriptions.
    [[nodiscard]] virtual std::expected<void, SyncError> push_subscriptions(
        std::string_view peer_id, const SyncSnapshot& local)
        = 0;
    // The device's subscribed channel addresses with their times, its removals and its watched
    // video ids, never any settings, and how much of it arrived. An error means nothing did.
    [[nodiscard]] virtual std::expected<PullResult, SyncError> pull(std::string_view peer_id) = 0;
    // Adds the route of a device paired earlier; nothing is sent to it.
    [[nodiscard]] virtual std::expected<void, SyncError> restore_peer(const PeerDescriptor& descriptor) = 0;
    virtual void forget_peer(std::string_view peer_id) = 0;
    [[nodiscard]] virtual std::optional<PeerDescriptor> peer_route(std::string_view peer_id) const = 0;
};

} // namespace device_sync
