#pragma once

#include "orvo/crypto/crypto_error.hpp"

#include <expected>
#include <string>

namespace orvo::crypto {

// A random (version 4, variant 1) UUID as 36 characters of hyphenated lower-case
// hexadecimal, e.g. "3f2b8c1e-9d4a-4f6b-8e2d-0c7a5b1e9f30". Thread-safe.
[[nodiscard]] std::expected<std::string, CryptoError> uuid_v4();

} // namespace orvo::crypto
