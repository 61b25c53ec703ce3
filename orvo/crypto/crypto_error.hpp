#pragma once

#include <string>

namespace orvo::crypto {

// The error of a cryptographic helper: libsodium could not start, or an input
// (such as hexadecimal text) was malformed.
struct CryptoError {
    std::string message;
};

} // namespace orvo::crypto
