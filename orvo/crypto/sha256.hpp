#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace orvo::crypto {

using Sha256Digest = std::array<std::uint8_t, 32>;

// How the blocks are compressed: with the processor's SHA instructions, or in plain C++
// (any processor). `sha256` picks the first the processor has; tests name one.
enum class Sha256Engine { ShaExtensions, Portable };

// SHA-256 of the whole input. Thread-safe; needs no set-up and no library.
[[nodiscard]] Sha256Digest sha256(std::span<const std::uint8_t> bytes);
[[nodiscard]] Sha256Digest sha256(std::string_view text);
// SHA-256 of `head` followed by `rest`, as if they were one input.
[[nodiscard]] Sha256Digest sha256(std::span<const std::uint8_t> head, std::span<const std::uint8_t> rest);

// Whether this processor can run `engine`.
[[nodiscard]] bool sha256_engine_available(Sha256Engine engine);
// `sha256(head, rest)` computed by `engine`, which must be available.
[[nodiscard]] Sha256Digest sha256(
    Sha256Engine engine, std::span<const std::uint8_t> head, std::span<const std::uint8_t> rest);

} // namespace orvo::crypto
