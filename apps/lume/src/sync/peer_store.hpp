#pragma once

#include "orvo/runtime/unique_fd.hpp"
#include "sync/peer_record.hpp"
#include "sync/sync_error.hpp"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace device_sync {

inline constexpr std::string_view peer_store_file_name = "grayjay-peers.json";
inline constexpr std::string_view peer_store_folder_name = "orvo-lume";

// What tells one version of the peer store file from another without reading it. Every save
// replaces the file, so another program's save shows as a new inode even when size and
// modification time happen to match.
struct PeerStoreStamp {
    bool exists = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modified_s = 0;
    std::int64_t modified_ns = 0;

    friend bool operator==(const PeerStoreStamp&, const PeerStoreStamp&) = default;
};

// The stamp of the file at `path` now (one stat call); a file that is not there has the
// default stamp.
[[nodiscard]] PeerStoreStamp peer_store_stamp(const std::filesystem::path& path);

// The peer list with the stamp of the very file it was read from.
struct StampedPeers {
    std::vector<PeerRecord> peers;
    PeerStoreStamp stamp;
};

// "grayjay-peers.json" in the "orvo-lume" folder of the user's state folder, when it is known.
[[nodiscard]] std::optional<std::filesystem::path> peer_store_path();

// Reads the peer list. A missing file is an empty list; a file that is not a regular file, is
// larger than 1 MiB, does not read, has another version or exceeds the bounds (64 records, 8
// addresses, 256-byte texts) is a peer-store error. Called on the sync worker only.
[[nodiscard]] std::expected<std::vector<PeerRecord>, SyncError> load_peer_store(
    const std::filesystem::path& path);

// `load_peer_store`, with the stamp of the file read (the default stamp for a missing file).
[[nodiscard]] std::expected<StampedPeers, SyncError> load_stamped_peer_store(
    const std::filesystem::path& path);

// The peer list from the file's content, with the same checks as `load_peer_store`.
[[nodiscard]] std::expected<std::vector<PeerRecord>, SyncError> read_peer_store(std::string_view content);

// Replaces the file with the whole list, owner-only, creating missing folders owner-only.
[[nodiscard]] std::expected<void, SyncError> save_peer_store(
    const std::filesystem::path& path, const std::vector<PeerRecord>& peers);

// What a program that read `base` from the file and now holds `ours` should keep, given that
// the file holds `theirs` (another program saved it since): per device, the side that changed
// it wins, ours when both did; a device added on either side stays, one removed on a side
// that did not otherwise change it goes; a revocation on either side always stays.
[[nodiscard]] std::vector<PeerRecord> merge_peer_lists(const std::vector<PeerRecord>& base,
    const std::vector<PeerRecord>& ours, const std::vector<PeerRecord>& theirs);

// Locks `folder`, the folder of the device-sync files, for one writer at a time, creating it
// owner-only when it is missing; the lock lasts as long as the returned descriptor. Every save
// of a file there takes it, one at a time: a second lock taken by the same program waits for
// the first to go.
[[nodiscard]] std::expected<orvo::runtime::UniqueFd, SyncError> lock_store_folder(
    const std::filesystem::path& folder);

// Moves a file that does not read out of the way, beside it as "<name>.unreadable-<stamp>" (a
// number added when that name is taken), and answers the new path. The content is kept as it
// was, for the user to mend or delete.
[[nodiscard]] std::expected<std::filesystem::path, std::error_code> set_aside_unreadable(
    const std::filesystem::path& path, std::int64_t stamp);

// Saves `peers` as `save_peer_store` does, under a lock on the file's folder, after merging in
// what another program saved since `base` was read (two windows share the list). On success
// `peers` and `base` are the list as written, and `stamp`, when given, the written file's.
[[nodiscard]] std::expected<void, SyncError> save_peer_store_merging(const std::filesystem::path& path,
    std::vector<PeerRecord>& base, std::vector<PeerRecord>& peers, PeerStoreStamp* stamp = nullptr);

} // namespace device_sync
