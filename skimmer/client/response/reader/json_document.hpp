#pragma once

#include "skimmer/client/response/reader/json_node.hpp"
#include "skimmer/client/response/reader/json_value.hpp"
#include "skimmer/client/response/reader/read_error.hpp"

#include <cstddef>
#include <expected>
#include <memory>
#include <string_view>
#include <vector>

namespace skimmer::client::response {

// One parsed response: every value of the text in a flat tree that keeps object keys in
// the order received, repeated keys included. Strings without escapes point into the
// parsed text, so the text must outlive the document; escaped strings are decoded into a
// buffer the document owns. Parsing rejects invalid UTF-8 and nesting deeper than
// `max_depth` arrays and objects, and never recurses, so any input is safe to hand in.
class JsonDocument {
public:
    static constexpr std::size_t max_depth = 128;

    // Parses the whole text as one value; white space may surround it, anything else after
    // it fails ("trailing characters"). Errors carry their line and column.
    [[nodiscard]] static std::expected<JsonDocument, ReadError> parse(std::string_view text);

    JsonDocument(JsonDocument&&) noexcept = default;
    JsonDocument& operator=(JsonDocument&&) noexcept = default;

    [[nodiscard]] JsonValue root() const { return JsonValue(nodes_.data()); }
    [[nodiscard]] std::string_view text() const { return text_; }
    // Fills in the line and column of an error raised while reading this document.
    [[nodiscard]] ReadError locate(ReadError error) const;

private:
    JsonDocument() = default;
    friend class JsonParser;

    std::string_view text_;
    std::vector<JsonNode> nodes_;
    std::unique_ptr<char[]> decoded_;
};

// Line and column (both from 1, the column counted in bytes) of a byte offset in a text.
void locate_offset(std::string_view text, std::size_t offset, std::size_t& line, std::size_t& column);

} // namespace skimmer::client::response
