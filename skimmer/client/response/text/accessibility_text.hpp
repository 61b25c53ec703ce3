/*
 * Declares the two records of an accessibility label, AccessibilityText wrapping AccessibilityData
 * wrapping the text, and the conversion that returns that text alone.
 */
#pragma once

#include "skimmer/client/response/reader/json_value.hpp"
#include "skimmer/client/response/reader/read_error.hpp"

#include <expected>
#include <string>

namespace skimmer::client::response::text {

using client::response::JsonValue;
using client::response::ReadError;

struct AccessibilityData {
    // Required in the record layout, so an object without a label fails to read.
    std::string label;

    [[nodiscard]] static std::expected<AccessibilityData, ReadError> deserialize(JsonValue value);
    bool operator==(const AccessibilityData&) const = default;
};

// The shape of an accessibility label.
struct AccessibilityText {
    AccessibilityData accessibility_data;

    // Reads an object whose accessibilityData key holds an AccessibilityData.
    [[nodiscard]] static std::expected<AccessibilityText, ReadError> deserialize(JsonValue value);
    bool operator==(const AccessibilityText&) const = default;
};

// The accessibility-text conversion: the label's text.
[[nodiscard]] std::expected<std::string, ReadError> accessibility_text(JsonValue value);

} // namespace skimmer::client::response::text
