#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace orvo::runtime {

struct ReadFileError {
    enum class Kind : std::uint8_t {
        Missing, // nothing at the path
        NotRegular, // a folder, device or other non-file
        TooLarge, // more than the limit
        Io, // open or read failed
    };
    Kind kind = Kind::Io;
    // Names the path and the reason ("could not read /x: Input/output error").
    std::string message;
};

// The whole content of the regular file at `path` (symbolic links followed), read with
// checked POSIX reads so that an I/O error is an error value, never an exception. A file
// longer than `max_bytes` is refused before its content is allocated.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, ReadFileError> read_file_bytes(
    const std::filesystem::path& path, std::size_t max_bytes);

} // namespace orvo::runtime
