/*
 * Reads small records whose one field is a text. TextBox keeps the text's plain string,
 * TextComponentBox keeps its first attributed component, and Alert wraps a TextBox under
 * "alertRenderer".
 */
#include "skimmer/client/response/text/text_box.hpp"

#include "skimmer/client/response/reader/record_layout.hpp"
#include "skimmer/client/response/text/attributed_text.hpp"
#include "skimmer/client/response/text/text.hpp"

namespace skimmer::client::response {

std::expected<TextBox, ReadError> TextBox::deserialize(JsonValue value)
{
    // Any Text form is accepted; a "text" of {"runs":[{"text":"a"},{"text":"b"}]} reads as "ab".
    static constexpr auto layout = record_layout<TextBox>(
        "TextBox", required_field<&TextBox::text, client::response::text::plain_text>("text"));
    return layout.read(value);
}

std::expected<TextComponentBox, ReadError> TextComponentBox::deserialize(JsonValue value)
{
    static constexpr auto layout = record_layout<TextComponentBox>("TextComponentBox",
        required_field<&TextComponentBox::text, text::first_attributed_component>("text"));
    return layout.read(value);
}

std::expected<Alert, ReadError> Alert::deserialize(JsonValue value)
{
    static constexpr auto layout
        = record_layout<Alert>("Alert", required_field<&Alert::alert_renderer>("alertRenderer"));
    return layout.read(value);
}

std::expected<std::vector<Alert>, ReadError> alerts_or_empty(JsonValue value)
{
    // Every read error, whether the value is not a list or one alert fails, turns into an empty
    // list, so this never returns an error.
    auto alerts = JsonRead<std::vector<Alert>>::read(value);
    if (!alerts) {
        return std::vector<Alert>();
    }
    return alerts;
}

} // namespace skimmer::client::response
