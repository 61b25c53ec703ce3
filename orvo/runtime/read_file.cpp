/*
 * Reads a whole regular file into memory under a byte limit, sorting failures into missing, not
 * regular, too large and other I/O errors. The size from fstat sizes the first buffer, but reading
 * goes on until end of file. A file that changes while it is read therefore yields what was
 * actually read, or fails as too large.
 */
#include "orvo/runtime/read_file.hpp"

#include "orvo/runtime/unique_fd.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace orvo::runtime {
namespace {

std::unexpected<ReadFileError> failure(ReadFileError::Kind kind, const std::filesystem::path& path, int error)
{
    return std::unexpected(ReadFileError {kind,
        fmt::format("could not read {}: {}", path.string(),
            std::error_code(error, std::generic_category()).message())});
}

} // namespace

std::expected<std::vector<std::uint8_t>, ReadFileError> read_file_bytes(
    const std::filesystem::path& path, std::size_t max_bytes)
{
    // O_NOCTTY stops a terminal device from becoming the controlling terminal; O_CLOEXEC keeps the
    // descriptor out of programs started later.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (!fd) {
        const int error = errno;
        return failure(error == ENOENT ? ReadFileError::Kind::Missing : ReadFileError::Kind::Io, path, error);
    }
    struct stat info { };
    if (::fstat(fd.get(), &info) != 0) {
        return failure(ReadFileError::Kind::Io, path, errno);
    }
    if (!S_ISREG(info.st_mode)) {
        return std::unexpected(ReadFileError {ReadFileError::Kind::NotRegular,
            fmt::format("could not read {}: not a regular file", path.string())});
    }
    // Checked before allocating, so an oversized file costs no buffer.
    if (static_cast<std::uint64_t>(info.st_size) > max_bytes) {
        return std::unexpected(ReadFileError {ReadFileError::Kind::TooLarge,
            fmt::format("could not read {}: larger than {} bytes", path.string(), max_bytes)});
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(info.st_size));
    std::size_t filled = 0;
    while (true) {
        if (filled == bytes.size()) {
            // The file may have grown since fstat: read on in small steps, up to the limit.
            if (bytes.size() >= max_bytes) {
                std::uint8_t probe = 0;
                const ssize_t extra = ::read(fd.get(), &probe, 1);
                if (extra == 0) {
                    break;
                }
                if (extra < 0 && errno == EINTR) {
                    continue;
                }
                if (extra < 0) {
                    return failure(ReadFileError::Kind::Io, path, errno);
                }
                return std::unexpected(ReadFileError {ReadFileError::Kind::TooLarge,
                    fmt::format("could not read {}: larger than {} bytes", path.string(), max_bytes)});
            }
            bytes.resize(std::min(max_bytes, bytes.size() + 4096));
        }
        const ssize_t got = ::read(fd.get(), bytes.data() + filled, bytes.size() - filled);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return failure(ReadFileError::Kind::Io, path, errno);
        }
        if (got == 0) {
            break;
        }
        filled += static_cast<std::size_t>(got);
    }
    // Trims the buffer to what was actually read, in case the file shrank after fstat.
    bytes.resize(filled);
    return bytes;
}

} // namespace orvo::runtime
