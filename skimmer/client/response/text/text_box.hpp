#pragma once

#include "skimmer/client/response/reader/json_value.hpp"
#include "skimmer/client/response/reader/read_error.hpp"
#include "skimmer/client/response/text/text_component.hpp"

#include <expected>
#include <string>
#include <vector>

namespace skimmer::client::response {

// A text read as its plain text.
struct TextBox {
    std::string text;

    [[nodiscard]] static std::expected<TextBox, ReadError> deserialize(JsonValue value);
    bool operator==(const TextBox&) const = default;
};

// The first component of an attributed text; a text without components fails.
struct TextComponentBox {
    client::response::text::TextComponent text;

    [[nodiscard]] static std::expected<TextComponentBox, ReadError> deserialize(JsonValue value);
    bool operator==(const TextComponentBox&) const = default;
};

// A notice sent with a channel or playlist page.
struct Alert {
    TextBox alert_renderer;

    [[nodiscard]] static std::expected<Alert, ReadError> deserialize(JsonValue value);
    bool operator==(const Alert&) const = default;
};

// The alerts of a channel or playlist page: a value that is not a list, or a list with one
// alert that does not read, gives an empty list instead of failing.
[[nodiscard]] std::expected<std::vector<Alert>, ReadError> alerts_or_empty(JsonValue value);

} // namespace skimmer::client::response
