/*
 * Keeps secret bytes in a vector that is wiped before its storage is released or replaced. Moves
 * hand the buffer over and leave the source empty.
 */
#include "orvo/crypto/secret_bytes.hpp"

#include "orvo/crypto/wipe.hpp"

#include <utility>

namespace orvo::crypto {

SecretBytes::SecretBytes(std::vector<std::uint8_t>&& bytes) noexcept
    : bytes_(std::move(bytes))
{
    // A moved-from vector is only left valid, not guaranteed empty, so it is cleared.
    bytes.clear();
}

SecretBytes::SecretBytes(std::span<const std::uint8_t> bytes)
    : bytes_(bytes.begin(), bytes.end())
{ }

SecretBytes::SecretBytes(SecretBytes&& other) noexcept
    : bytes_(std::move(other.bytes_))
{
    other.bytes_.clear();
}

SecretBytes& SecretBytes::operator=(SecretBytes&& other) noexcept
{
    if (this != &other) {
        // The old secret is wiped before it is overwritten, so its bytes do not linger in freed
        // storage.
        wipe(bytes_);
        bytes_ = std::move(other.bytes_);
        other.bytes_.clear();
    }
    return *this;
}

SecretBytes::~SecretBytes()
{
    wipe(bytes_);
}

} // namespace orvo::crypto
