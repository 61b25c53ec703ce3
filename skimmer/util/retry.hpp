#pragma once

#include "orvo/net/http/headers.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace skimmer::util {

// The wait in milliseconds after the failed attempt `attempt` (counted from 0):
// `min_ms` times `backoff_base` to the power of `attempt`, at most `max_ms`.
[[nodiscard]] std::uint32_t retry_delay(
    std::uint32_t attempt, std::uint32_t min_ms, std::uint32_t max_ms, std::uint32_t backoff_base);

// The text form of an HTTP status: the number, a space and the standard reason
// phrase ("429 Too Many Requests"); the number alone for an unknown status.
[[nodiscard]] std::string status_text(long status);

// The wait a refusal asks for before the next attempt: its Retry-After header in whole
// seconds. None when there is none or it holds a date, which is left to the usual back-off.
[[nodiscard]] std::optional<std::chrono::milliseconds> retry_after(const orvo::net::http::Headers& headers);

} // namespace skimmer::util
