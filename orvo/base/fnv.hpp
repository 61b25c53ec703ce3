/*
 * Computes FNV-1a hashes of byte strings in 64 and 32 bits, usable at compile time.
 */
#pragma once

#include <cstdint>
#include <string_view>

namespace orvo {

// FNV-1a over the bytes of `data`.
[[nodiscard]] constexpr std::uint64_t fnv1a64(std::string_view data)
{
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (char const c : data) {
        // Bytes are widened as unsigned, so text with high bytes hashes the same whether char is
        // signed or not.
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

[[nodiscard]] constexpr std::uint32_t fnv1a32(std::string_view data)
{
    std::uint32_t hash = 0x811c9dc5U;
    for (char const c : data) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619U;
    }
    return hash;
}

} // namespace orvo
