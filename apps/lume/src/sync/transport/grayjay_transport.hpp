#pragma once

#include "sync/static_keypair.hpp"
#include "sync/sync_device_info.hpp"
#include "sync/sync_transport.hpp"
#include "sync/transport/host_resolver.hpp"
#include "sync/transport/transport_timeouts.hpp"

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace device_sync::transport {

// The Grayjay sync transport: Noise IK sessions over TCP, one connection per operation. Owns
// this device's key pair and the route table; lives on the sync worker thread, whose sync
// passes run the pulls and pushes of several devices on threads of their own.
class GrayjayTransport final : public SyncTransport {
public:
    GrayjayTransport(StaticKeypair keys, std::string device_name, TransportTimeouts timeouts = {});

    [[nodiscard]] std::string_view name() const override { return "grayjay-sync (Noise IK over TCP 12315)"; }
    [[nodiscard]] bool is_available() const override { return true; }
    [[nodiscard]] std::expected<std::string, SyncError> pair(std::string_view invite) override;
    [[nodiscard]] std::expected<void, SyncError> push_subscriptions(
        std::string_view peer_id, const SyncSnapshot& local) override;
    [[nodiscard]] std::expected<PullResult, SyncError> pull(std::string_view peer_id) override;
    [[nodiscard]] std::expected<void, SyncError> restore_peer(const PeerDescriptor& descriptor) override;
    void forget_peer(std::string_view peer_id) override;
    [[nodiscard]] std::optional<PeerDescriptor> peer_route(std::string_view peer_id) const override;

    // Stores a route under its key text, replacing an earlier one with the same text. Routes
    // never keep a pairing code.
    void remember_peer(SyncDeviceInfo info);

    [[nodiscard]] const StaticKeypair& keys() const { return keys_; }
    [[nodiscard]] const std::string& device_name() const { return device_name_; }
    [[nodiscard]] const TransportTimeouts& timeouts() const { return timeouts_; }

private:
    // A copy of the route, so that a pull on one thread is not disturbed by a command that
    // changes the table on another.
    [[nodiscard]] std::expected<SyncDeviceInfo, SyncError> route(std::string_view peer_id) const;

    StaticKeypair keys_;
    std::string device_name_;
    TransportTimeouts timeouts_;
    std::unique_ptr<std::mutex> routes_mutex_ = std::make_unique<std::mutex>();
    std::map<std::string, SyncDeviceInfo, std::less<>> routes_; // by peer id, under the mutex
    // Its lookups that outlast a connect time-out end with the transport, which joins them.
    std::unique_ptr<HostResolver> resolver_ = std::make_unique<HostResolver>();
};

} // namespace device_sync::transport
