#pragma once

#include "skimmer/client/response/reader/json_value.hpp"
#include "skimmer/client/response/reader/read_error.hpp"

#include <expected>
#include <string>
#include <variant>
#include <vector>

namespace skimmer::client::response::text {

using client::response::JsonValue;
using client::response::ReadError;

// A human-readable text in one of three forms, tried in this order: an object with its
// text under "text" (or "simpleText" or "content"), an object with "runs" whose elements
// are texts themselves (to any depth, each kept as its plain text), or a bare JSON text.
struct Text {
    struct Simple {
        std::string text;
        bool operator==(const Simple&) const = default;
    };
    struct Runs {
        std::vector<std::string> runs;
        bool operator==(const Runs&) const = default;
    };
    struct Bare {
        std::string text;
        bool operator==(const Bare&) const = default;
    };

    std::variant<Simple, Runs, Bare> value;

    [[nodiscard]] static std::expected<Text, ReadError> deserialize(JsonValue value);
    // The text, with the runs joined with nothing between them.
    [[nodiscard]] std::string into_plain() &&;
    // The runs apart; the other forms give a list of one text.
    [[nodiscard]] std::vector<std::string> into_list() &&;
    bool operator==(const Text&) const = default;
};

// The plain-text conversion of a text field.
[[nodiscard]] std::expected<std::string, ReadError> plain_text(JsonValue value);
// The text-list conversion of a text field.
[[nodiscard]] std::expected<std::vector<std::string>, ReadError> text_list(JsonValue value);

} // namespace skimmer::client::response::text
