/*
 * Loads, checks, merges and saves the peer store file. Loading opens the file and caps its size.
 * It parses through `read_peer_store`, which checks the version and the bounds. It also keeps a
 * stamp of device, inode, size and mtime from the same fstat. `save_peer_store_merging` locks the
 * folder and reloads the file. When the file changed since `base`, it merges three ways. It then
 * checks bounds, writes, restamps, and only then updates `base` and `peers`.
 * `set_aside_unreadable` moves a file away under a fresh name.
 */
#include "sync/peer_store.hpp"

#include "orvo/base/try.hpp"
#include "orvo/runtime/atomic_file.hpp"
#include "orvo/runtime/unique_fd.hpp"
#include "orvo/runtime/xdg_paths.hpp"
#include "sync/peer_file.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace device_sync {

namespace {

// The limits for reading and merging: file size in bytes, record count, id, name and key length,
// and the number and length of addresses.
constexpr std::size_t max_file_size = 1024 * 1024;
constexpr std::size_t max_peers = 64;
constexpr std::size_t max_text = 256;
constexpr std::size_t max_addresses = 8;
constexpr std::size_t max_address = 255;

SyncError system_error(int error)
{
    return SyncError::peer_store(std::strerror(error));
}

bool within_bounds(const std::vector<PeerRecord>& peers)
{
    // The first violation rejects the whole list; an empty address is rejected as well.
    if (peers.size() > max_peers)
        return false;
    for (auto const& peer : peers) {
        if (peer.id.size() > max_text || peer.name.size() > max_text
            || peer.descriptor.public_key.size() > max_text
            || peer.descriptor.addresses.size() > max_addresses)
            return false;
        for (auto const& address : peer.descriptor.addresses)
            if (address.empty() || address.size() > max_address)
                return false;
    }
    return true;
}

PeerStoreStamp stamp_of(const struct stat& info)
{
    // The leading `true` sets a stamp taken from a real file apart from the `{}` that
    // `peer_store_stamp` returns when stat fails.
    return PeerStoreStamp {true, static_cast<std::uint64_t>(info.st_dev),
        static_cast<std::uint64_t>(info.st_ino), static_cast<std::int64_t>(info.st_size),
        static_cast<std::int64_t>(info.st_mtim.tv_sec), static_cast<std::int64_t>(info.st_mtim.tv_nsec)};
}

} // namespace

PeerStoreStamp peer_store_stamp(const std::filesystem::path& path)
{
    struct stat info { };
    // Any stat failure, a missing file included, gives the empty stamp.
    if (::stat(path.c_str(), &info) != 0)
        return {};
    return stamp_of(info);
}

std::optional<std::filesystem::path> peer_store_path()
{
    auto state = orvo::xdg_paths::state_dir();
    if (!state)
        return std::nullopt;
    return *state / peer_store_folder_name / peer_store_file_name;
}

std::expected<std::vector<PeerRecord>, SyncError> load_peer_store(const std::filesystem::path& path)
{
    ORVO_TRY(loaded, load_stamped_peer_store(path));
    return std::move(loaded->peers);
}

std::expected<StampedPeers, SyncError> load_stamped_peer_store(const std::filesystem::path& path)
{
    // O_NONBLOCK keeps opening a FIFO from blocking before the S_ISREG check below can reject it.
    orvo::runtime::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd) {
        // A missing file is an empty store with an empty stamp, not an error.
        if (errno == ENOENT)
            return StampedPeers {};
        return std::unexpected(system_error(errno));
    }
    struct stat info { };
    if (::fstat(fd.get(), &info) != 0)
        return std::unexpected(system_error(errno));
    // Rejects anything that is not a regular file, or a file over 1 MiB at the time of the fstat.
    if (!S_ISREG(info.st_mode) || static_cast<std::uint64_t>(info.st_size) > max_file_size)
        return std::unexpected(SyncError::peer_store("invalid peer store"));

    // One byte over the limit tells a file that grew since the check apart.
    std::string content(max_file_size + 1, '\0');
    std::size_t length = 0;
    // Reads until EOF or a full buffer, retrying reads that EINTR cut short. For example, a file
    // that grew to 1 MiB + 10 after the fstat fills all max_file_size + 1 bytes and is rejected
    // below.
    while (length < content.size()) {
        ssize_t const got = ::read(fd.get(), content.data() + length, content.size() - length);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return std::unexpected(system_error(errno));
        }
        if (got == 0)
            break;
        length += static_cast<std::size_t>(got);
    }
    (void)fd.close();
    if (length > max_file_size)
        return std::unexpected(SyncError::peer_store("invalid peer store"));
    content.resize(length);
    ORVO_TRY(peers, read_peer_store(content));
    // The stamp comes from the fstat taken before reading, so it describes the file as it was
    // opened.
    return StampedPeers {std::move(*peers), stamp_of(info)};
}

std::expected<std::vector<PeerRecord>, SyncError> read_peer_store(std::string_view content)
{
    // Checked again here because this function also takes text that was not read by
    // `load_stamped_peer_store`.
    if (content.size() > max_file_size)
        return std::unexpected(SyncError::peer_store("invalid peer store"));
    auto file = PeerFile::deserialize(content);
    if (!file)
        return std::unexpected(SyncError::peer_store(file.error().to_string()));
    // Only version 1 is read; any other version fails the load.
    if (file->version != 1)
        return std::unexpected(SyncError::peer_store("unsupported peer store version"));
    if (!within_bounds(file->peers))
        return std::unexpected(SyncError::peer_store("peer store exceeds its structural bounds"));
    return std::move(file->peers);
}

std::expected<void, SyncError> save_peer_store(
    const std::filesystem::path& path, const std::vector<PeerRecord>& peers)
{
    // Every save writes version 1.
    PeerFile file {1, clone_peer_records(peers)};
    if (auto written = orvo::atomic_file::write_private(path, file.serialize()); !written)
        return std::unexpected(SyncError::peer_store(written.error().message));
    return {};
}

namespace {

const PeerRecord* find_peer(const std::vector<PeerRecord>& peers, std::string_view id)
{
    // A linear scan that returns the first record with that id, or null.
    auto found = std::ranges::find_if(peers, [&](const PeerRecord& peer) { return peer.id == id; });
    return found == peers.end() ? nullptr : &*found;
}

// A revocation is never undone by a merge.
PeerRecord keep_revocation(PeerRecord record, const PeerRecord* other)
{
    // Copies the other side's revocation onto a record that has none, and clears its pending flag,
    // so a merged record is never both revoked and pending.
    if (other != nullptr && other->revoked_at && !record.revoked_at) {
        record.revoked_at = other->revoked_at;
        record.pending_approval = false;
    }
    return record;
}

} // namespace

std::vector<PeerRecord> merge_peer_lists(const std::vector<PeerRecord>& base,
    const std::vector<PeerRecord>& ours, const std::vector<PeerRecord>& theirs)
{
    std::vector<PeerRecord> merged;
    for (auto const& mine : ours) {
        const PeerRecord* was = find_peer(base, mine.id);
        const PeerRecord* other = find_peer(theirs, mine.id);
        // A record counts as changed here when `base` lacks it or it differs from its base copy.
        const bool changed_here = was == nullptr || !(mine == *was);
        if (other == nullptr) {
            // Removed there: gone, unless it changed here meanwhile.
            if (changed_here)
                merged.push_back(mine);
            continue;
        }
        // A record changed here keeps our version plus any revocation from theirs; otherwise
        // theirs wins, keeping any revocation of ours. For example, base A is unrevoked, ours
        // equals base, and theirs revoked A at 50: theirs is taken. If we had renamed A instead,
        // ours is taken with revoked_at 50.
        merged.push_back(keep_revocation(changed_here ? mine : *other, changed_here ? other : &mine));
    }
    for (auto const& other : theirs) {
        // Records that ours holds were settled in the loop above.
        if (find_peer(ours, other.id) != nullptr)
            continue;
        const PeerRecord* was = find_peer(base, other.id);
        if (was == nullptr) {
            merged.push_back(other); // added there
        } else if (other.revoked_at && !was->revoked_at) {
            merged.push_back(other); // removed here, revoked there: the revocation stays
        } else if (!(other == *was)) {
            merged.push_back(other); // removed here, yet changed there since
        }
    }
    // The store keeps at most 64 records: the oldest revocations give way first.
    while (merged.size() > max_peers) {
        auto oldest = std::ranges::min_element(merged, [](const PeerRecord& left, const PeerRecord& right) {
            if (left.revoked_at.has_value() != right.revoked_at.has_value())
                return left.revoked_at.has_value();
            return left.revoked_at.value_or(0) < right.revoked_at.value_or(0);
        });
        if (!oldest->revoked_at)
            break;
        merged.erase(oldest);
    }
    return merged;
}

std::expected<orvo::runtime::UniqueFd, SyncError> lock_store_folder(const std::filesystem::path& folder_path)
{
    std::error_code ec;
    // A missing folder is created with owner-only permissions. Errors from these calls land in
    // `ec` unchecked; a folder that still does not exist makes the open below fail.
    if (!std::filesystem::exists(folder_path, ec)) {
        std::filesystem::create_directories(folder_path, ec);
        std::filesystem::permissions(
            folder_path, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace, ec);
    }
    orvo::runtime::UniqueFd folder(::open(folder_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder)
        return std::unexpected(system_error(errno));
    // On the folder, because every save replaces its file; released when `folder` closes.
    if (::flock(folder.get(), LOCK_EX) != 0)
        return std::unexpected(system_error(errno));
    return folder;
}

std::expected<std::filesystem::path, std::error_code> set_aside_unreadable(
    const std::filesystem::path& path, std::int64_t stamp)
{
    auto aside = path;
    aside += fmt::format(".unreadable-{}", stamp);
    // When the plain name is taken, tries `-1`, `-2` and so on up to `-99`. For example, with
    // stamp 1700: `.unreadable-1700`, then `.unreadable-1700-1`.
    for (int attempt = 1; std::filesystem::exists(aside) && attempt < 100; ++attempt) {
        aside = path;
        aside += fmt::format(".unreadable-{}-{}", stamp, attempt);
    }
    std::error_code error;
    // The rename's error is returned as it is; nothing else is changed.
    std::filesystem::rename(path, aside, error);
    if (error)
        return std::unexpected(error);
    return aside;
}

std::expected<void, SyncError> save_peer_store_merging(const std::filesystem::path& path,
    std::vector<PeerRecord>& base, std::vector<PeerRecord>& peers, PeerStoreStamp* stamp)
{
    // The lock is held by `folder` until this function returns, so every step below runs under it.
    ORVO_TRY(folder, lock_store_folder(path.parent_path()));
    // Rereads the current file; a read failure ends the save with the file left as it was.
    auto theirs = load_peer_store(path);
    if (!theirs)
        return std::unexpected(theirs.error());
    // When the file still equals `base`, nobody else saved since, so `peers` is written as it is;
    // otherwise the three-way merge settles both sides.
    auto merged = *theirs == base ? clone_peer_records(peers) : merge_peer_lists(base, peers, *theirs);
    // Bounds are checked after the merge, since merging can add records from the other side.
    if (!within_bounds(merged))
        return std::unexpected(SyncError::peer_store("the approved-device limit has been reached"));
    ORVO_TRY_VOID(save_peer_store(path, merged));
    // Still under the lock: no other save can come between the write and its stamp.
    if (stamp != nullptr)
        *stamp = peer_store_stamp(path);
    // `base` and `peers` are updated only after a successful write, so a failing save leaves the
    // caller's lists unchanged. `base` becomes what was written, and the next save merges against
    // it.
    base = clone_peer_records(merged);
    peers = std::move(merged);
    return {};
}

} // namespace device_sync
