#pragma once

#include <cstdint>
#include <ctime>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace history_store {

// Which file a path named when it was read: a replaced file (the atomic writer always makes a
// new one) has another inode or change time.
struct HistoryFileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t change_time_ns = 0;

    friend bool operator==(const HistoryFileIdentity&, const HistoryFileIdentity&) = default;
};

struct HistoryFileContents {
    std::vector<std::uint8_t> bytes;
    HistoryFileIdentity identity;
};

struct HistoryFileError {
    enum class Kind {
        // The path's own metadata could not be read.
        Inspect,
        // The file is there but fails a check or cannot be read.
        Refused,
    };
    Kind kind = Kind::Refused;
    std::string message;
};

enum class PermissionRepair { Enforce, Leave };

// Reads the history file `name` in the open folder `folder_fd` without following a final link:
// a regular file owned by the effective user, at most 4 MiB, still the same file once opened. With
// `Enforce`, permission bits other than 0600 are set to 0600 on the open file first. None when
// there is no such file. Not thread-safe with respect to other writers of the folder unless the
// caller holds its lock.
[[nodiscard]] std::expected<std::optional<HistoryFileContents>, HistoryFileError> read_history_file(
    int folder_fd, const std::string& name, PermissionRepair repair);

// The identity of `name` in `folder_fd` as it is now; none when it does not exist or cannot be
// inspected.
[[nodiscard]] std::optional<HistoryFileIdentity> history_file_identity(
    int folder_fd, const std::string& name);

// The system's description of an errno value.
[[nodiscard]] std::string errno_text(int error_number);

// Creates missing folders owner-only, like `mkdir -p` with mode 0700.
[[nodiscard]] std::expected<void, std::string> create_folders(const std::filesystem::path& folder);

} // namespace history_store
