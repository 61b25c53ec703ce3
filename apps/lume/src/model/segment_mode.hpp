#pragma once

#include "orvo/base/json/read.hpp"
#include "orvo/base/json/value.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace model {

// What the player does with the segments of one category.
enum class SegmentMode : std::uint8_t {
    Skip,
    Show,
    Disabled,
};

inline constexpr std::array<std::string_view, 3> segment_mode_names {"Skip", "Show", "Disabled"};

[[nodiscard]] std::string_view variant_name(SegmentMode mode);
[[nodiscard]] std::optional<SegmentMode> segment_mode_from_name(std::string_view name);

// The text stored in the shared document: "skip", "show" or "disabled".
[[nodiscard]] std::string_view document_text(SegmentMode mode);
[[nodiscard]] std::optional<SegmentMode> segment_mode_from_document_text(std::string_view text);

void debug_fmt(std::string& out, SegmentMode mode);

// JSON form: the variant name as a string.
[[nodiscard]] orvo::json::Value to_value(SegmentMode value);
[[nodiscard]] orvo::json::Result<void> read(const orvo::json::Value& value, SegmentMode& out);

} // namespace model
