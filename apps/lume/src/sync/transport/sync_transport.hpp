#pragma once

#include "sync/peer_record.hpp"
#include "sync/sync_error.hpp"
#include "sync/sync_snapshot.hpp"

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace device_sync::transport {

// How the sync worker reaches devices: pairing by invite, pulling a device's subscriptions and
// history, pushing this device's subscriptions, and the routes to the known devices. Used only
// by the worker thread; every call blocks it until the exchange is done.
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
    // Sends the channel keys, in order, as this device's subscriptions.
    [[nodiscard]] virtual std::expected<void, SyncError> push_subscriptions(
        std::string_view peer_id, const std::vector<std::string>& channel_keys)
        = 0;
    // The device's subscribed channel addresses and watched video ids; never any settings.
    [[nodiscard]] virtual std::expected<SyncSnapshot, SyncError> pull(std::string_view peer_id) = 0;
    // Adds the route of a device paired earlier; nothing is sent to it.
    [[nodiscard]] virtual std::expected<void, SyncError> restore_peer(const PeerDescriptor& descriptor) = 0;
    virtual void forget_peer(std::string_view peer_id) = 0;
    [[nodiscard]] virtual std::optional<PeerDescriptor> peer_route(std::string_view peer_id) const = 0;
};

} // namespace device_sync::transport
