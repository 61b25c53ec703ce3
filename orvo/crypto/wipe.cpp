#include "orvo/crypto/wipe.hpp"

#include <sodium.h>

namespace orvo::crypto {

void wipe(std::string& text)
{
    // The storage holds capacity() characters plus the terminating zero.
    text.resize(text.capacity());
    sodium_memzero(text.data(), text.size());
    text.clear();
}

void wipe(std::vector<std::uint8_t>& bytes)
{
    bytes.resize(bytes.capacity());
    sodium_memzero(bytes.data(), bytes.size());
    bytes.clear();
}

} // namespace orvo::crypto
