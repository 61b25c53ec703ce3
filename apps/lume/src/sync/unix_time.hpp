#pragma once

#include <cstdint>

namespace device_sync {

// The current Unix time in whole seconds; 0 when the clock reads earlier than 1970.
[[nodiscard]] std::int64_t unix_now_secs();

} // namespace device_sync
