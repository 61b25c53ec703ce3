#pragma once

#include "orvo/ui/layout/dimension.hpp"

#include <cstdint>

namespace widgets {

// A requested size: automatic, the whole of the parent, a length in layout pixels, or a
// fraction of the parent (1.0 being the whole).
struct SizeSpec {
    enum class Kind : std::uint8_t { Auto, Full, Length, Percent };

    Kind kind = Kind::Auto;
    float value = 0.0f;

    static constexpr SizeSpec automatic() { return {}; }
    static constexpr SizeSpec full() { return {Kind::Full, 0.0f}; }
    static constexpr SizeSpec length(float px) { return {Kind::Length, px}; }
    static constexpr SizeSpec percent(float fraction) { return {Kind::Percent, fraction}; }

    friend bool operator==(const SizeSpec&, const SizeSpec&) = default;
};

[[nodiscard]] orvo_ui::layout::Dimension to_dimension(SizeSpec::Kind kind, float value);

} // namespace widgets
