/*
 * Builds single text components in one of two ways. From a formatted run, it moves the run's text
 * and link and copies its styles, leaving the verification at None. From an attributed text, it
 * takes the first component.
 */
#include "skimmer/serializer/text/text_component.hpp"

#include "skimmer/serializer/text/attributed_text.hpp"
#include "skimmer/serializer/text/rich_text.hpp"

namespace skimmer::serializer::text {

TextComponent TextComponent::from(RichTextRun run)
{
    return TextComponent {
        std::move(run.text), std::move(run.navigation_endpoint), run.bold, run.italic, run.strikethrough};
}

std::expected<TextComponent, ReadError> TextComponent::first_attributed(JsonValue value)
{
    auto components = AttributedText::deserialize_as(value);
    if (!components) {
        return std::unexpected(std::move(components.error()));
    }
    // Only the front component is kept; any later ones are dropped.
    if (components->empty()) {
        return std::unexpected(ReadError::invalid_length(0, "at least 1", value));
    }
    return std::move(components->front());
}

} // namespace skimmer::serializer::text
