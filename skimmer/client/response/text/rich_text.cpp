/*
 * Converts rich text, a JSON object with a "runs" list, into text components. Each run is read
 * into a RichTextRun record, and the runs are then moved one by one into TextComponent values.
 * rich_text keeps every run in order, while first_run_text_component keeps only the first run and
 * fails when there is none.
 */
#include "skimmer/client/response/text/rich_text.hpp"

#include "skimmer/client/response/reader/record_layout.hpp"

namespace skimmer::client::response::text {

using namespace client::response;

std::expected<RichTextRun, ReadError> RichTextRun::deserialize(JsonValue value)
{
    // Only "text" is required; a style flag that is missing stays false.
    static constexpr auto layout
        = record_layout<RichTextRun>("RichTextRun", required_field<&RichTextRun::text>("text"),
            default_on_error_field<&RichTextRun::navigation_endpoint>("navigationEndpoint"),
            default_field<&RichTextRun::bold>("bold"), default_field<&RichTextRun::italic>("italic"),
            default_field<&RichTextRun::strikethrough>("strikethrough"));
    return layout.read(value);
}

std::expected<RichTextInternal, ReadError> RichTextInternal::deserialize(JsonValue value)
{
    // A missing "runs" key gives an empty list. rich_text then returns no components, and
    // first_run_text_component fails with its length error.
    static constexpr auto layout
        = record_layout<RichTextInternal>("RichTextInternal", default_field<&RichTextInternal::runs>("runs"));
    return layout.read(value);
}

TextComponent RichTextRun::into_component() &&
{
    // Verification is not passed here, so every component built from a run keeps its default of
    // None.
    return TextComponent {std::move(text), std::move(navigation_endpoint), bold, italic, strikethrough};
}

std::expected<TextComponents, ReadError> rich_text(JsonValue value)
{
    auto internal = RichTextInternal::deserialize(value);
    if (!internal) {
        return std::unexpected(std::move(internal.error()));
    }
    TextComponents components;
    // The storage is reserved once, so appending the components in run order does not reallocate.
    components.reserve(internal->runs.size());
    for (auto& run : internal->runs) {
        components.push_back(std::move(run).into_component());
    }
    return components;
}

std::expected<TextComponent, ReadError> first_run_text_component(JsonValue value)
{
    auto internal = RichTextInternal::deserialize(value);
    if (!internal) {
        return std::unexpected(std::move(internal.error()));
    }
    if (internal->runs.empty()) {
        return std::unexpected(ReadError::invalid_length(0, "at least 1", value));
    }
    return std::move(internal->runs.front()).into_component();
}

} // namespace skimmer::client::response::text
