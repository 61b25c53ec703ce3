/*
 * Replaces files whole: the bytes go to a new hidden temporary file in the target's folder, which
 * is given its mode, flushed, closed and renamed over the target, so the target holds the old or
 * the new content, never a part. Missing folders on the way are created with mode 0700.
 * Temporaries are named ".<stem>.<16 hex digits>.tmp", and `remove_stale_temporaries` deletes such
 * files left behind past a given age. Failures come back as an `AtomicFileError` with a message
 * and an errno-based code; only a failed flush of the folder after the rename is logged instead.
 */
#include "orvo/runtime/atomic_file.hpp"

#include "orvo/base/try.hpp"
#include "orvo/crypto/hex.hpp"
#include "orvo/crypto/random.hpp"
#include "orvo/runtime/logger.hpp"
#include "orvo/runtime/unique_fd.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvo::atomic_file {
namespace {

using runtime::UniqueFd;

// Leaves room for the prefix and suffix within the 255-byte name limit.
constexpr std::size_t kMaxTemporaryStem = 200;

// Builds "what: <system text for the errno>" and keeps the number as a generic_category code for
// callers that test it.
std::unexpected<AtomicFileError> failure(std::string what, int error_number)
{
    std::error_code code(error_number, std::generic_category());
    return std::unexpected(AtomicFileError {fmt::format("{}: {}", what, code.message()), code});
}

std::expected<void, AtomicFileError> write_all(
    int fd, std::span<const std::uint8_t> bytes, const std::string& name)
{
    // Short writes move the span forward by what was written; EINTR retries the same bytes.
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return failure(fmt::format("could not write {}", name), errno);
        }
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return {};
}

// Creates a fresh temporary file next to the target. The random part keeps
// concurrent writers of one path (threads or processes) apart.
std::expected<std::pair<UniqueFd, std::string>, AtomicFileError> create_temporary(
    int folder_fd, const std::string& target_name)
{
    // Up to 8 names: a name that exists (EEXIST) tries new random digits, any other error fails at
    // once, and 8 clashes fail with EEXIST.
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::array<std::uint8_t, 8> noise {};
        if (auto filled = crypto::fill_random(noise); !filled) {
            return std::unexpected(AtomicFileError {filled.error().message, {}});
        }
        // A 250-byte target name keeps 200 bytes of stem, giving 1 + 200 + 1 + 16 + 4 = 222 bytes.
        std::string name = fmt::format(".{}.{}.tmp",
            std::string_view(target_name).substr(0, kMaxTemporaryStem), crypto::hex_encode(noise));
        // O_EXCL makes the file new, never one already there, and O_NOFOLLOW refuses a symbolic
        // link at that name.
        const int fd
            = ::openat(folder_fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            return std::pair {UniqueFd(fd), std::move(name)};
        }
        if (errno != EEXIST) {
            return failure(fmt::format("could not create a temporary file for {}", target_name), errno);
        }
    }
    return failure(fmt::format("could not create a temporary file for {}", target_name), EEXIST);
}

} // namespace

std::expected<void, AtomicFileError> create_private_folders(const std::filesystem::path& folder)
{
    std::filesystem::path partial;
    for (const auto& part : folder) {
        partial /= part;
        // EEXIST is accepted for existing folders, whose mode is left as it is; it also passes a
        // part that is a file, which the later open with O_DIRECTORY then refuses.
        if (::mkdir(partial.c_str(), 0700) == 0 || errno == EEXIST) {
            continue;
        }
        return failure(fmt::format("could not create folder {}", partial.string()), errno);
    }
    return {};
}

std::expected<void, AtomicFileError> write_creating_parent_with_mode(
    const std::filesystem::path& path, std::span<const std::uint8_t> bytes, mode_t mode)
{
    const std::string target_name = path.filename().string();
    // An empty file name (a path ending in a slash), "." or ".." names no file and fails with
    // EINVAL.
    if (target_name.empty() || target_name == "." || target_name == "..") {
        return failure(fmt::format("{} does not name a file", path.string()), EINVAL);
    }
    std::filesystem::path folder = path.parent_path();
    if (folder.empty()) {
        folder = ".";
    }
    if (auto created = create_private_folders(folder); !created) {
        return created;
    }
    // The folder descriptor anchors openat, renameat and fsync to one folder even if its path is
    // changed meanwhile.
    UniqueFd folder_fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder_fd) {
        return failure(fmt::format("could not open folder {}", folder.string()), errno);
    }

    ORVO_TRY(temporary, create_temporary(folder_fd.get(), target_name));
    auto& [file, temporary_name] = *temporary;

    auto written = [&]() -> std::expected<void, AtomicFileError> {
        if (auto result = write_all(file.get(), bytes, temporary_name); !result) {
            return result;
        }
        // Masking to 07777 keeps permission and special bits; set on the temporary, so the target
        // has its mode when it appears.
        if (::fchmod(file.get(), mode & 07777) != 0) {
            return failure(fmt::format("could not set the mode of {}", temporary_name), errno);
        }
        // Flushed before the rename, so after a crash the target name does not point at content
        // not yet on disk.
        if (::fsync(file.get()) != 0) {
            return failure(fmt::format("could not flush {}", temporary_name), errno);
        }
        // Closed and checked before the rename, since closing can report a write error.
        if (!file.close()) {
            return failure(fmt::format("could not close {}", temporary_name), errno);
        }
        if (::renameat(folder_fd.get(), temporary_name.c_str(), folder_fd.get(), target_name.c_str()) != 0) {
            return failure(fmt::format("could not replace {}", path.string()), errno);
        }
        return {};
    }();
    // Removes the temporary on any failed step, including a failed rename; an error from unlinkat
    // is ignored.
    if (!written) {
        ::unlinkat(folder_fd.get(), temporary_name.c_str(), 0);
        return written;
    }

    // The new content is already in place; a failure to flush the folder only
    // weakens durability across a crash, so it is reported in the log rather than
    // as a failed write that callers would roll back.
    if (::fsync(folder_fd.get()) != 0) {
        runtime::logger()->warn("could not flush folder {} after replacing {}: {}", folder.string(),
            target_name, std::error_code(errno, std::generic_category()).message());
    }
    return {};
}

std::expected<void, AtomicFileError> write_creating_parent_with_mode(
    const std::filesystem::path& path, std::string_view bytes, mode_t mode)
{
    // Reads the characters as bytes in place, without copying.
    return write_creating_parent_with_mode(
        path, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), mode);
}

std::expected<void, AtomicFileError> write_private(
    const std::filesystem::path& path, std::span<const std::uint8_t> bytes)
{
    return write_creating_parent_with_mode(path, bytes, 0600);
}

std::expected<void, AtomicFileError> write_private(const std::filesystem::path& path, std::string_view bytes)
{
    return write_creating_parent_with_mode(path, bytes, 0600);
}

namespace {

// ".{name}.{16 hex digits}.tmp", as `create_temporary` names a file.
bool is_temporary_name(std::string_view name)
{
    constexpr std::string_view suffix = ".tmp";
    constexpr std::size_t noise_digits = 16;
    // The shortest match is 23 bytes, such as ".a.0123456789abcdef.tmp": dot, one stem byte, dot,
    // 16 digits, ".tmp".
    if (!name.starts_with('.') || !name.ends_with(suffix)
        || name.size() < 1 + 1 + 1 + noise_digits + suffix.size()) {
        return false;
    }
    const std::string_view noise = name.substr(name.size() - suffix.size() - noise_digits, noise_digits);
    const char dot = name[name.size() - suffix.size() - noise_digits - 1];
    // Only lowercase hex digits count, so a file named like a temporary with other characters
    // there is kept.
    return dot == '.' && std::ranges::all_of(noise, [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    });
}

} // namespace

std::size_t remove_stale_temporaries(const std::filesystem::path& folder, std::chrono::seconds older_than)
{
    UniqueFd folder_fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder_fd) {
        // A folder that cannot be opened counts as nothing removed.
        return 0;
    }
    const auto now = std::chrono::system_clock::now();
    std::size_t removed = 0;
    std::error_code error;
    for (auto const& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (!is_temporary_name(name)) {
            continue;
        }
        struct stat info { };
        // Not following links and requiring a regular file leaves symbolic links and folders with
        // matching names alone.
        if (::fstatat(folder_fd.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0
            || !S_ISREG(info.st_mode)) {
            continue;
        }
        const auto changed = std::chrono::system_clock::time_point(
            std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec));
        // A file exactly older_than old is kept, and so is one whose modification time lies in the
        // future.
        if (now - changed <= older_than) {
            continue;
        }
        // A file that cannot be removed is logged and not counted.
        if (::unlinkat(folder_fd.get(), name.c_str(), 0) == 0) {
            ++removed;
        } else {
            runtime::logger()->warn("could not remove the stale temporary file {} in {}: {}", name,
                folder.string(), std::error_code(errno, std::generic_category()).message());
        }
    }
    return removed;
}

} // namespace orvo::atomic_file
