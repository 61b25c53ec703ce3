#pragma once

#include "orvo/crypto/crypto_error.hpp"

#include <expected>

namespace orvo::crypto {

// Initialises libsodium once per process. Safe to call from any thread, any
// number of times; every helper in this module that needs libsodium calls it
// first, so callers never have to.
[[nodiscard]] std::expected<void, CryptoError> ensure_sodium();

} // namespace orvo::crypto
