#pragma once

#include <cstdint>

namespace orvo_ui::layout {

// The space a node may take along one axis: a definite amount, or a sizing constraint
// asking for its min-content or max-content size.
struct AvailableSpace {
    enum class Kind : std::uint8_t { Definite, MinContent, MaxContent };

    Kind kind = Kind::MaxContent;
    float value = 0.0f;

    static constexpr AvailableSpace definite(float px) { return {Kind::Definite, px}; }
    static constexpr AvailableSpace min_content() { return {Kind::MinContent, 0.0f}; }
    static constexpr AvailableSpace max_content() { return {Kind::MaxContent, 0.0f}; }

    bool is_definite() const { return kind == Kind::Definite; }

    friend bool operator==(const AvailableSpace&, const AvailableSpace&) = default;
};

} // namespace orvo_ui::layout
