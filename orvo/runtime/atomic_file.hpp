#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <system_error>

// Whole-file replacement that never leaves a torn or partly written file behind.
// Every function is safe to call from any thread; two writers of the same path
// race only for which complete content ends up in place.
namespace orvo::atomic_file {

struct AtomicFileError {
    std::string message;
    std::error_code code;
};

// Replaces `path` with `bytes`, or leaves whatever was there untouched.
//
// Missing parent folders are created with mode 0700 (existing ones keep their
// mode). The content is written to a temporary file created exclusively in the
// same folder, flushed to disk, given `mode` (umask does not apply), renamed over
// `path` and the folder is flushed. A symbolic link at `path` is replaced by the
// new file; its target is never written. On any failure the temporary file is
// removed.
[[nodiscard]] std::expected<void, AtomicFileError> write_creating_parent_with_mode(
    const std::filesystem::path& path, std::span<const std::uint8_t> bytes, mode_t mode);

[[nodiscard]] std::expected<void, AtomicFileError> write_creating_parent_with_mode(
    const std::filesystem::path& path, std::string_view bytes, mode_t mode);

// The private form: a file readable and writable by its owner only (0600), in
// folders created owner-only when missing.
[[nodiscard]] std::expected<void, AtomicFileError> write_private(
    const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

[[nodiscard]] std::expected<void, AtomicFileError> write_private(
    const std::filesystem::path& path, std::string_view bytes);

// Like `mkdir -p`, but the folders it creates are owner-only (mode 0700, which umask can only
// narrow); existing ones keep their mode.
[[nodiscard]] std::expected<void, AtomicFileError> create_private_folders(
    const std::filesystem::path& folder);

// Removes from `folder` the temporary files that a writer stopped mid-write (a kill, a crash)
// left behind: regular files named as the writers above name them (".{name}.{16 hex
// digits}.tmp") whose last change is more than `older_than` ago, so that a writer still at work
// in another process keeps its file. Links and anything else are left alone. Answers how many
// went; a folder that cannot be read gives 0.
std::size_t remove_stale_temporaries(const std::filesystem::path& folder, std::chrono::seconds older_than);

} // namespace orvo::atomic_file
