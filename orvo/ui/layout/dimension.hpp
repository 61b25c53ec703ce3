#pragma once

#include <cstdint>
#include <optional>

namespace orvo_ui::layout {

// A CSS length that may be automatic, a length in layout pixels or a percentage of the
// containing block. Percentages are kept as fractions: 1.0 is the whole.
struct Dimension {
    enum class Kind : std::uint8_t { Auto, Length, Percent };

    Kind kind = Kind::Auto;
    float value = 0.0f;

    static constexpr Dimension automatic() { return {}; }
    static constexpr Dimension length(float px) { return {Kind::Length, px}; }
    static constexpr Dimension percent(float fraction) { return {Kind::Percent, fraction}; }

    bool is_auto() const { return kind == Kind::Auto; }

    // The value in pixels against a containing-block size; none for auto, and for a
    // percentage of an indefinite size.
    std::optional<float> resolve(std::optional<float> basis) const
    {
        switch (kind) {
        case Kind::Length:
            return value;
        case Kind::Percent:
            if (basis) {
                return *basis * value;
            }
            return std::nullopt;
        case Kind::Auto:
            break;
        }
        return std::nullopt;
    }

    friend bool operator==(const Dimension&, const Dimension&) = default;
};

// A length or a percentage without an automatic form (padding, gaps). A percentage of
// an indefinite size counts as zero.
struct LengthPercentage {
    bool percent = false;
    float value = 0.0f;

    static constexpr LengthPercentage length(float px) { return {false, px}; }
    static constexpr LengthPercentage fraction(float f) { return {true, f}; }

    float resolve(std::optional<float> basis) const
    {
        if (!percent) {
            return value;
        }
        return basis ? *basis * value : 0.0f;
    }

    friend bool operator==(const LengthPercentage&, const LengthPercentage&) = default;
};

} // namespace orvo_ui::layout
