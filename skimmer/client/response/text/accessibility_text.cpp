/*
 * Reads the accessibility shape, an object whose accessibilityData object holds a required label,
 * and offers a conversion that keeps only that label string.
 */
#include "skimmer/client/response/text/accessibility_text.hpp"

#include "skimmer/client/response/reader/record_layout.hpp"

namespace skimmer::client::response::text {

using namespace client::response;

std::expected<AccessibilityData, ReadError> AccessibilityData::deserialize(JsonValue value)
{
    static constexpr auto layout = record_layout<AccessibilityData>(
        "AccessibilityData", required_field<&AccessibilityData::label>("label"));
    return layout.read(value);
}

std::expected<AccessibilityText, ReadError> AccessibilityText::deserialize(JsonValue value)
{
    static constexpr auto layout = record_layout<AccessibilityText>(
        "AccessibilityText", required_field<&AccessibilityText::accessibility_data>("accessibilityData"));
    return layout.read(value);
}

// Any failure of the nested read, such as a missing accessibilityData or label, is returned as it
// is; on success the label is moved out of the temporary record.
std::expected<std::string, ReadError> accessibility_text(JsonValue value)
{
    auto text = AccessibilityText::deserialize(value);
    if (!text) {
        return std::unexpected(std::move(text.error()));
    }
    return std::move(text->accessibility_data.label);
}

} // namespace skimmer::client::response::text
