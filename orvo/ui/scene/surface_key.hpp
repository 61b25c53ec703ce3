#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvo_ui::scene {

// Names a rendered picture by everything its pixels depend on, as a list of numbers that
// compare exactly. Callers add numbers in a fixed order per kind of picture and start
// with a tag for the kind, so that keys of different kinds never collide.
class SurfaceKey {
public:
    SurfaceKey& add(double value)
    {
        words_.push_back(std::bit_cast<std::uint64_t>(value));
        return *this;
    }
    SurfaceKey& add_word(std::uint64_t value)
    {
        words_.push_back(value);
        return *this;
    }
    SurfaceKey& add_address(const void* address)
    {
        return add_word(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(address)));
    }

    std::size_t hash() const
    {
        // Doubles keep their varying bits high, so each word is mixed into all bits.
        std::uint64_t h = words_.size();
        for (std::uint64_t w : words_) {
            w ^= w >> 33;
            w *= 0xff51afd7ed558ccdull;
            w ^= w >> 33;
            h ^= w + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
        }
        return static_cast<std::size_t>(h);
    }

    struct Hasher {
        std::size_t operator()(const SurfaceKey& key) const { return key.hash(); }
    };

    friend bool operator==(const SurfaceKey&, const SurfaceKey&) = default;

private:
    std::vector<std::uint64_t> words_;
};

} // namespace orvo_ui::scene
