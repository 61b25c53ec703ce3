#pragma once

#include "sync/peer_record.hpp"
#include "sync/sync_error.hpp"

#include <expected>
#include <filesystem>
#include <string_view>
#include <vector>

namespace device_sync {

inline constexpr std::string_view peer_store_file_name = "grayjay-peers.json";
inline constexpr std::string_view peer_store_folder_name = "orvo-lume";

// "grayjay-peers.json" in the "orvo-lume" folder of the user's state folder, when it is known.
[[nodiscard]] std::optional<std::filesystem::path> peer_store_path();

// Reads the peer list. A missing file is an empty list; a file that is not a regular file, is
// larger than 1 MiB, does not read, has another version or exceeds the bounds (64 records, 8
// addresses, 256-byte texts) is a peer-store error. Called on the sync worker only.
[[nodiscard]] std::expected<std::vector<PeerRecord>, SyncError> load_peer_store(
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

// Saves `peers` as `save_peer_store` does, under a lock on the file's folder, after merging in
// what another program saved since `base` was read (two windows share the list). On success
// `peers` and `base` are the list as written.
[[nodiscard]] std::expected<void, SyncError> save_peer_store_merging(
    const std::filesystem::path& path, std::vector<PeerRecord>& base, std::vector<PeerRecord>& peers);

} // namespace device_sync
