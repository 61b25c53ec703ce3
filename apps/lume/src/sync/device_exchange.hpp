#pragma once

#include "sync/device_memory.hpp"
#include "sync/pull_result.hpp"
#include "sync/sync_error.hpp"
#include "sync/sync_snapshot.hpp"
#include "sync/sync_transport.hpp"

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace device_sync {

// One device's part of a sync pass: what its pull brought and whether it took this device's
// subscriptions.
struct DeviceExchange {
    std::string peer_id;
    std::expected<PullResult, SyncError> pulled = std::unexpected(SyncError::transport("not tried"));
    // None when the push was not tried: nothing came from the device.
    std::optional<std::expected<void, SyncError>> pushed;
    // What the device has sent, this pull included.
    DeviceRecollection recollection;

    // A complete pull and a push that went through: the only outcome that counts as synced.
    [[nodiscard]] bool synced() const;
    // What went wrong, for the device's record; none when it synced.
    [[nodiscard]] std::optional<std::string> problem() const;
};

// Pulls from the device, takes the pull in against what the device sent before, `known` (see
// `recall`; the pull's arrival bounds every time in it), and then, unless nothing came, pushes
// `local` to it less the channels that the device says were unsubscribed after this library
// subscribed to them.
[[nodiscard]] DeviceExchange exchange_with_device(SyncTransport& transport, const std::string& peer_id,
    const SyncSnapshot& local, DeviceRecollection known = {});

// The channels of `local` that `pulled` does not remove: a pulled removal newer than the local
// subscription (whose time counts as 0 when unknown) keeps the channel out of the push.
[[nodiscard]] SyncSnapshot offer_for_device(const SyncSnapshot& local, const SyncSnapshot& pulled);

// The data of several devices merged in order, and how the pass went.
struct PassMerge {
    SyncSnapshot merged;
    std::size_t refused_channels = 0; // addresses that name no channel
    std::size_t partial = 0; // devices that sent part of their data
    std::size_t nothing = 0; // devices that sent nothing, or could not be reached
    std::size_t push_failed = 0; // devices that did not take this device's subscriptions

    // Adds a device's pulled data: channels one per channel (the first spelling wins, at the
    // position of its first appearance, with the latest subscription time), history entries
    // once each, removals with their latest time, settings of the last device that sends them.
    void add(const DeviceExchange& exchange);
    // "Device sync is up to date." or what went wrong, with the refused links.
    [[nodiscard]] std::string summary(std::size_t failures, const std::optional<SyncError>& save_error) const;
};

} // namespace device_sync
