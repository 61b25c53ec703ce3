#pragma once

#include "sync/peer_store.hpp"
#include "sync/pull_result.hpp"
#include "sync/sync_error.hpp"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace device_sync {

inline constexpr std::string_view device_memory_file_name = "grayjay-device-memory.json";

// What one paired device sent in its latest pull, kept so that the next pull can tell what is
// new. A time the device sends again unchanged keeps the time it was taken with, so a device
// whose clock runs ahead cannot move its old subscriptions and removals forward on every pass;
// a watched video it sends again with the same watch time is not taken a second time, however
// long ago the history file let go of it.
struct DeviceRecollection {
    struct Dated {
        std::int64_t sent = 0; // as the device sent it
        std::int64_t taken = 0; // no later than its first arrival
        // False for a subscription that a pass left for a later one (the per-pass limit): it
        // keeps its time, and is offered again.
        bool offered = true;
        // For a removal: the device has sent a subscription to the channel since, so a removal
        // it sends with another time is a new one.
        bool resubscribed = false;
        friend bool operator==(const Dated&, const Dated&) = default;
    };
    std::map<std::string, Dated> subscriptions; // by channel address
    std::map<std::string, Dated> removals; // by channel address
    std::map<std::string, std::optional<std::int64_t>> history; // watch time as sent, by video id
    // When the device's subscriptions last arrived (Unix seconds): a change it did not send then
    // was made after it, whatever its own clock says.
    std::optional<std::int64_t> pulled_at;
    // What the device sent before was lost with a damaged file: its next pull is only taken in
    // as what it holds, so that nothing the lost record kept out comes back.
    bool relearn = false;

    friend bool operator==(const DeviceRecollection&, const DeviceRecollection&) = default;
};

// Takes a pull in against what the device sent before, `known`, and updates `known` to what it
// sends now. What the device sent before unchanged was weighed when it was new and is left out
// of the pull: a subscription with the same time (unless a pass left it for later), a removal
// whatever time comes with it (a removal sent again is the same removal), unless the device
// subscribed to the channel again in a pull since: then a removal with another time is new. Any other time is
// taken no later than `arrival` (Unix seconds) and no earlier than the previous arrival of the
// device's subscriptions. History entries sent before with the same watch time are left out as
// well. What did not arrive (a pull without subscriptions or without a readable history) leaves
// its part of `known` as it was.
void recall(DeviceRecollection& known, PullResult& pulled, std::int64_t arrival);

// Why the record of what devices sent could not be read.
struct MemoryReadError {
    enum class Fault : std::uint8_t {
        Damaged, // what the file holds is no record: it is set aside and the devices relearnt
        NotNow, // the file could not be reached (its folder, a permission, the disk): try again later
    };
    Fault fault = Fault::Damaged;
    SyncError error = SyncError::peer_store({});
    std::string detail; // the system's or the reader's own words

    [[nodiscard]] std::string to_string() const { return error.to_string(); }
};

// What every paired device sent, by peer id: the file beside the peer store.
struct DeviceMemory {
    std::map<std::string, DeviceRecollection> devices;

    // A missing file is an empty memory. A record of the earlier format (version 1, written
    // before what was handed over was told apart from what was stored) reads with nothing
    // offered yet: its channels are offered again with the times they were taken with, and its
    // watches are not remembered; the library's own times and history keep what it has from
    // coming back.
    [[nodiscard]] static std::expected<DeviceMemory, MemoryReadError> load(const std::filesystem::path& path);
    [[nodiscard]] static std::expected<DeviceMemory, MemoryReadError> read(std::string_view content);
    [[nodiscard]] std::string serialize() const;
    // Replaces the file as a whole, owner-only.
    [[nodiscard]] std::expected<void, SyncError> save(const std::filesystem::path& path) const;

    friend bool operator==(const DeviceMemory&, const DeviceMemory&) = default;
};

// What a program that read `base` from the file and now holds `ours` should keep, given that
// the file holds `theirs` (another window saved it since). Each device's entry is the record of
// one pull and stands alone: the side that pulled the device since `base` wins, ours when both
// did (the two pulls are then about as recent); a device on one side only stays.
[[nodiscard]] DeviceMemory merge_device_memories(
    const DeviceMemory& base, const DeviceMemory& ours, const DeviceMemory& theirs);

// The memory with the stamp of the file as it was just before it was read.
struct StampedMemory {
    DeviceMemory memory;
    PeerStoreStamp stamp;
};

// `DeviceMemory::load` with the file's stamp.
[[nodiscard]] std::expected<StampedMemory, MemoryReadError> load_stamped_device_memory(
    const std::filesystem::path& path);

// Saves `memory` under the lock of the file's folder (`lock_store_folder`), after merging in
// what another window saved since `base` was read; a damaged file is replaced, one that cannot
// be read now is not written over. On
// success `memory` and `base` are what was written and `stamp` the written file's.
[[nodiscard]] std::expected<void, SyncError> save_device_memory_merging(
    const std::filesystem::path& path, DeviceMemory& base, DeviceMemory& memory, PeerStoreStamp& stamp);

} // namespace device_sync
