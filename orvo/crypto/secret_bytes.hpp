#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace orvo::crypto {

// The bytes of a secret (a broker secret, key material), overwritten with zeros when released:
// on destruction and when another value is moved over them. Move-only, so that no stray copy is
// left behind unwiped. A moved-from value is empty.
class SecretBytes {
public:
    SecretBytes() = default;
    // Takes the bytes over without copying them.
    explicit SecretBytes(std::vector<std::uint8_t>&& bytes) noexcept;
    // Copies the bytes; the caller wipes its own copy.
    explicit SecretBytes(std::span<const std::uint8_t> bytes);
    SecretBytes(SecretBytes&& other) noexcept;
    SecretBytes& operator=(SecretBytes&& other) noexcept;
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;
    ~SecretBytes();

    [[nodiscard]] std::span<const std::uint8_t> bytes() const { return bytes_; }
    [[nodiscard]] std::size_t size() const { return bytes_.size(); }
    [[nodiscard]] bool empty() const { return bytes_.empty(); }

private:
    std::vector<std::uint8_t> bytes_;
};

} // namespace orvo::crypto
