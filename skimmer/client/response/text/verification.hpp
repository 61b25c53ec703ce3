#pragma once

#include <cstdint>

namespace skimmer::client::response::text {

// The verification mark that an attributed text (a channel name) carries.
enum class Verification : std::uint8_t { None, Verified, Artist };

} // namespace skimmer::client::response::text
