#pragma once

#include <cstdint>
#include <string>

namespace skimmer::util {

// The wait in milliseconds after the failed attempt `attempt` (counted from 0):
// `min_ms` times `backoff_base` to the power of `attempt`, at most `max_ms`.
[[nodiscard]] std::uint32_t retry_delay(
    std::uint32_t attempt, std::uint32_t min_ms, std::uint32_t max_ms, std::uint32_t backoff_base);

// The text form of an HTTP status: the number, a space and the standard reason
// phrase ("429 Too Many Requests"); the number alone for an unknown status.
[[nodiscard]] std::string status_text(long status);

} // namespace skimmer::util
