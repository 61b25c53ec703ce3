/*
 * Fills caller buffers with libsodium random bytes once the library has started; random_bytes
 * allocates a vector of the requested size and fills it through fill_random.
 */
#include "orvo/crypto/random.hpp"

#include "orvo/base/try.hpp"
#include "orvo/crypto/sodium.hpp"

#include <sodium.h>

namespace orvo::crypto {

std::expected<void, CryptoError> fill_random(std::span<std::uint8_t> out)
{
    if (auto ready = ensure_sodium(); !ready) {
        return ready;
    }
    randombytes_buf(out.data(), out.size());
    return {};
}

std::expected<std::vector<std::uint8_t>, CryptoError> random_bytes(std::size_t count)
{
    std::vector<std::uint8_t> bytes(count);
    ORVO_TRY_VOID(fill_random(bytes));
    return bytes;
}

} // namespace orvo::crypto
