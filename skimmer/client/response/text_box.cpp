/*
 * Reads TextBox, TextComponentBox and Alert through record_spec layouts, each with one required
 * field. TextBox's text goes through serializer::text::plain_text and TextComponentBox's through
 * TextComponent::first_attributed. Alert reads a TextBox under "alertRenderer", so a text that
 * fails to read fails the alert.
 */
#include "skimmer/client/response/text_box.hpp"

#include "skimmer/client/response/record_spec.hpp"
#include "skimmer/serializer/text/text.hpp"

namespace skimmer::client::response {

std::expected<TextBox, ReadError> TextBox::deserialize(JsonValue value)
{
    static constexpr auto spec = record_spec<TextBox>(
        "TextBox", required_field<&TextBox::text, serializer::text::plain_text>("text"));
    return spec.read(value);
}

std::expected<TextComponentBox, ReadError> TextComponentBox::deserialize(JsonValue value)
{
    static constexpr auto spec = record_spec<TextComponentBox>("TextComponentBox",
        required_field<&TextComponentBox::text, serializer::text::TextComponent::first_attributed>("text"));
    return spec.read(value);
}

std::expected<Alert, ReadError> Alert::deserialize(JsonValue value)
{
    static constexpr auto spec
        = record_spec<Alert>("Alert", required_field<&Alert::alert_renderer>("alertRenderer"));
    return spec.read(value);
}

} // namespace skimmer::client::response
