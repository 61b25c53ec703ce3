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
    // What the device has sent, this pull included. Once the pass is settled, what the pass
    // hands to the library (`PassMerge::merged`) is left out of it until the library has stored
    // it: a watch is not remembered, a subscription or removal is remembered as not yet offered,
    // so that what the library fails to store comes again with the next pass.
    DeviceRecollection recollection;
    // The same with what the pass hands to the library remembered as taken: the record once the
    // library has stored it all (see `recollection_once_stored`).
    DeviceRecollection once_stored;

    // A complete pull and a push that went through: the only outcome that counts as synced.
    [[nodiscard]] bool synced() const;
    // What went wrong, for the device's record; none when it synced.
    [[nodiscard]] std::optional<std::string> problem() const;
};

// Pulls from the device and takes the pull in against what the device sent before, `known`
// (see `recall`; the pull's arrival bounds every time in it). Nothing is pushed yet: what the
// devices get depends on what all of them sent.
[[nodiscard]] DeviceExchange pull_from_device(
    SyncTransport& transport, const std::string& peer_id, DeviceRecollection known = {});

// Pushes `offer` to the device, unless nothing came from it.
void push_to_device(SyncTransport& transport, DeviceExchange& exchange, const SyncSnapshot& offer);

// One pass settled over the library's snapshot and what every device of the pass sent.
struct PassMerge {
    // What the library is to take in, all of it: per channel, the newest event of any device
    // when it is newer than what the library records; the watches no device sent before,
    // newest first; the settings of the last device that sends them. It is handed over in
    // batches (`split_hand_over`).
    SyncSnapshot merged;
    // What every device is sent: the library as it stands once `merged` is taken in.
    SyncSnapshot offer;
    std::size_t refused_channels = 0; // addresses that name no channel
    std::size_t partial = 0; // devices that sent part of their data
    std::size_t nothing = 0; // devices that sent nothing, or could not be reached
    std::size_t push_failed = 0; // devices that did not take this device's subscriptions
    // Devices whose earlier record was lost: this pass took from them only what the library
    // has no record of.
    std::size_t relearned = 0;

    // Counts a device's push; called after the pushes.
    void add_push(const DeviceExchange& exchange);
    // "Device sync is up to date." or what went wrong, with the refused links.
    [[nodiscard]] std::string summary(std::size_t failures, const std::optional<SyncError>& save_error) const;
};

// Settles a pass: decides `merged` and `offer` from `local` (the library's snapshot) and the
// pulls of `exchanges`, in the order of the device list, and leaves in each exchange's
// recollection only what the library has now dealt with: what is handed to the library is
// not remembered until it is stored (a watch is left out, a channel is remembered as not yet
// offered); `once_stored` remembers it. A watch counts as taken only once the library says it
// stored it, so the library's own history list does not keep a watch from being handed over:
// the import skips what the history file already has a record of.
// One rule holds for every channel: the newest event wins, among the library and all devices;
// the library keeps a channel when its own time is as new as the device's, and a removal beats
// a subscription of the same time. From a device whose earlier record was lost, a change to a
// channel the library knows is weighed only when the device dates it no later than its arrival.
[[nodiscard]] PassMerge settle_pass(const SyncSnapshot& local, std::vector<DeviceExchange*> const& exchanges);

// What the library stored of a batch handed to it: the watches (the history) and the
// channels (subscriptions and removals, in the library document).
struct ImportStored {
    bool watches = true;
    bool channels = true;
    friend bool operator==(const ImportStored&, const ImportStored&) = default;
};

// One batch of what a pass hands to the library, and per device the part of its record that
// is remembered as taken once the library has stored the batch.
struct HandOver {
    SyncSnapshot batch;
    struct Share {
        std::string peer_id;
        // The batch's watches this device sent, with the times it sent; the batch's channels
        // among its subscriptions and removals.
        DeviceRecollection taken;
    };
    std::vector<Share> shares;
};

// Splits what a settled pass hands to the library into batches of at most `channels` channel
// changes (subscriptions, then removals) and `watches` watches, newest watches first; the
// settings travel with the first batch. None when the pass hands over nothing.
[[nodiscard]] std::vector<HandOver> split_hand_over(const PassMerge& merge,
    std::vector<DeviceExchange*> const& exchanges, std::size_t channels, std::size_t watches);

// Remembers in `known` what the library stored of a batch: the share's watches as taken when
// the watches were stored, and its channels as offered when the channels were. An entry the
// device no longer sends is not brought back.
void remember_stored(DeviceRecollection& known, const DeviceRecollection& taken, ImportStored stored);

} // namespace device_sync
