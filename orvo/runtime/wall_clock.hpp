#pragma once

#include <chrono>
#include <cstdint>

// Unix time stamps for records, file names and peers: whole seconds or milliseconds since
// 1970 on the system clock. A clock set before 1970 reads 0, never a negative stamp.
// Thread-safe.
namespace orvo::runtime {

[[nodiscard]] std::int64_t unix_seconds(std::chrono::system_clock::time_point time);
[[nodiscard]] std::int64_t unix_milliseconds(std::chrono::system_clock::time_point time);

// The same of the system clock now.
[[nodiscard]] std::int64_t unix_seconds_now();
[[nodiscard]] std::int64_t unix_milliseconds_now();

} // namespace orvo::runtime
