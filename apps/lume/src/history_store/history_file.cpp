/*
 * Reads the history file through a folder handle with guards against swapped or oversized targets.
 * It inspects the name without following links and opens it with no-follow. It then confirms the
 * opened file is the same regular file, owned by the current user, optionally forces mode 0600,
 * and reads at most the size limit plus one byte. It also reports a file's identity for later
 * comparison and creates a folder path with owner-only modes.
 */
#include "history_store/history_file.hpp"

#include "history_store/history_keys.hpp"
#include "orvo/base/try.hpp"
#include "orvo/runtime/unique_fd.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace history_store {
namespace {

std::unexpected<HistoryFileError> refused(std::string message)
{
    return std::unexpected(HistoryFileError {HistoryFileError::Kind::Refused, std::move(message)});
}

HistoryFileIdentity identity_of(const struct stat& info)
{
    // The identity combines device, inode, size and change time in nanoseconds, so a rewrite that
    // keeps the same inode still produces a different identity.
    return HistoryFileIdentity {info.st_dev, info.st_ino, info.st_size,
        static_cast<std::int64_t>(info.st_ctim.tv_sec) * 1'000'000'000 + info.st_ctim.tv_nsec};
}

std::expected<void, HistoryFileError> check_target(const struct stat& info)
{
    if (!S_ISREG(info.st_mode)) {
        return refused("history target is not a regular file");
    }
    if (info.st_uid != ::geteuid()) {
        return refused("history file is not owned by the current user");
    }
    // Size is checked after type and owner, so an oversized file owned by another user is refused
    // for its ownership.
    if (static_cast<std::uint64_t>(info.st_size) > keys::max_file_bytes) {
        return refused("history file exceeds size limit");
    }
    return {};
}

} // namespace

std::expected<std::optional<HistoryFileContents>, HistoryFileError> read_history_file(
    int folder_fd, const std::string& name, PermissionRepair repair)
{
    struct stat before { };
    if (::fstatat(folder_fd, name.c_str(), &before, AT_SYMLINK_NOFOLLOW) != 0) {
        // A missing file yields none instead of an error. Any other stat failure is an Inspect
        // error, the only kind here that is not Refused.
        if (errno == ENOENT) {
            return std::nullopt;
        }
        return std::unexpected(HistoryFileError {HistoryFileError::Kind::Inspect,
            fmt::format("could not inspect history file: {}", errno_text(errno))});
    }
    ORVO_TRY_VOID(check_target(before));

    // O_NONBLOCK keeps a FIFO swapped in after the check from stalling the open.
    orvo::runtime::UniqueFd file(
        ::openat(folder_fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file) {
        return refused(fmt::format("could not open history file: {}", errno_text(errno)));
    }
    struct stat opened { };
    if (::fstat(file.get(), &opened) != 0) {
        return refused(fmt::format("could not inspect open history file: {}", errno_text(errno)));
    }
    // A matching device and inode shows the open reached the file that was inspected, and the
    // target checks then run again on the opened file.
    if (opened.st_dev != before.st_dev || opened.st_ino != before.st_ino || !check_target(opened)) {
        return refused("history target changed while opening");
    }
    // Only the permission, setuid, setgid and sticky bits are compared. After `fchmod`, the mode
    // is read again to confirm the change took effect.
    if (repair == PermissionRepair::Enforce && (opened.st_mode & 07777) != 0600) {
        if (::fchmod(file.get(), 0600) != 0 || ::fstat(file.get(), &opened) != 0
            || (opened.st_mode & 07777) != 0600) {
            return refused("could not enforce owner-only history file permissions");
        }
    }

    HistoryFileContents contents;
    contents.identity = identity_of(opened);
    // One byte beyond the limit tells a file that grew after the check from one that did not.
    const std::size_t cap = keys::max_file_bytes + 1;
    contents.bytes.resize(cap);
    std::size_t filled = 0;
    // The loop reads until end of file or until the cap is reached, and retries on EINTR; a short
    // read simply continues it.
    while (filled < cap) {
        const ssize_t got = ::read(file.get(), contents.bytes.data() + filled, cap - filled);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return refused(fmt::format("could not read history file: {}", errno_text(errno)));
        }
        if (got == 0) {
            break;
        }
        filled += static_cast<std::size_t>(got);
    }
    // With a 10-byte limit the cap is 11, so filling all 11 bytes means the file grew past the
    // limit after the check.
    if (filled > keys::max_file_bytes) {
        return refused("history read exceeds size limit");
    }
    contents.bytes.resize(filled);
    return contents;
}

std::optional<HistoryFileIdentity> history_file_identity(int folder_fd, const std::string& name)
{
    struct stat info { };
    if (::fstatat(folder_fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        return std::nullopt;
    }
    return identity_of(info);
}

std::string errno_text(int error_number)
{
    return std::error_code(error_number, std::generic_category()).message();
}

std::expected<void, std::string> create_folders(const std::filesystem::path& folder)
{
    std::filesystem::path partial;
    for (const auto& part : folder) {
        partial /= part;
        // Each prefix is created in turn with mode 0700, and any that already exists is skipped
        // without changing its mode.
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
            return std::unexpected(
                fmt::format("could not create {}: {}", partial.string(), errno_text(errno)));
        }
    }
    return {};
}

} // namespace history_store
