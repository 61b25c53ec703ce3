#pragma once

#include "sync/sync_error.hpp"

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace device_sync {

// Standard alphabet with padding: how this device writes key texts.
[[nodiscard]] std::string encode_base64(std::span<const std::uint8_t> bytes);

// Reads a key text after trimming surrounding white space, trying the standard alphabet padded
// and unpadded, then the URL-safe alphabet padded and unpadded. Fails with a pairing error
// "invalid base64 value".
[[nodiscard]] std::expected<std::vector<std::uint8_t>, SyncError> decode_base64_any(std::string_view text);

} // namespace device_sync
