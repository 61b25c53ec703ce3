#pragma once

#include <cstdint>
#include <locale>
#include <string>
#include <string_view>

namespace device_sync {

// `count` with the digit groups of `locale` ("43,650" where the locale groups by thousands
// with a comma, "43650" in the C locale).
[[nodiscard]] std::string grouped_count(std::uint64_t count, const std::locale& locale);

// `count` grouped as the user's locale groups numbers, then `one` or `many`: "1 channel",
// "43,650 watched videos".
[[nodiscard]] std::string counted(std::uint64_t count, std::string_view one, std::string_view many);

} // namespace device_sync
