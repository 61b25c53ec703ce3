#include "orvo/crypto/sodium.hpp"

#include <sodium.h>

namespace orvo::crypto {

std::expected<void, CryptoError> ensure_sodium()
{
    // sodium_init is itself idempotent and thread-safe; remembering its result
    // only spares the library call on every use.
    static const int status = sodium_init();
    if (status < 0) {
        return std::unexpected(CryptoError {"libsodium could not be initialised"});
    }
    return {};
}

} // namespace orvo::crypto
