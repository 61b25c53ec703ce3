#pragma once

#include <cstdint>
#include <string>

namespace app {

// Milliseconds since the Unix epoch; 0 before it.
[[nodiscard]] std::uint64_t now_ms();
// `orvo::format::timecode` of the seconds, clamped at 0.
[[nodiscard]] std::string timecode(double seconds);
// The first whole millisecond at or after `seconds` (at most a year), the position to seek to
// so that the player reports a position at or past it: the engine reports whole
// milliseconds, and a position a fraction of one short would still lie inside what was
// skipped.
[[nodiscard]] std::int64_t ms_at_or_after(double seconds);

} // namespace app
