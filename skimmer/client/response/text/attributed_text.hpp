#pragma once

#include "skimmer/client/response/reader/json_read.hpp"
#include "skimmer/client/response/reader/json_value.hpp"
#include "skimmer/client/response/reader/read_error.hpp"
#include "skimmer/client/response/text/attachment_run.hpp"
#include "skimmer/client/response/text/text_component.hpp"
#include "skimmer/client/response/text/url_endpoint.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace skimmer::client::response::text {

// Every text other than "FONT_WEIGHT_MEDIUM" reads as `Other`.
enum class WeightLabel : std::uint8_t { FontWeightMedium, Other };
// Every text other than "LINE_STYLE_SINGLE" reads as `Other`.
enum class Strikethrough : std::uint8_t { LineStyleSingle, Other };

struct AccessibilityInfo {
    std::string accessibility_label;

    [[nodiscard]] static std::expected<AccessibilityInfo, ReadError> deserialize(JsonValue value);
    bool operator==(const AccessibilityInfo&) const = default;
};

struct AttributedTextOnTapOptions {
    AccessibilityInfo accessibility_info;

    [[nodiscard]] static std::expected<AttributedTextOnTapOptions, ReadError> deserialize(JsonValue value);
    bool operator==(const AttributedTextOnTapOptions&) const = default;
};

// A range of the content that acts when tapped. Positions count UTF-16 code units.
struct CommandRun {
    std::uint64_t start_index = 0;
    std::uint64_t length = 0;
    client::response::url_endpoint::OnTap on_tap;
    std::optional<AttributedTextOnTapOptions> on_tap_options;

    [[nodiscard]] static std::expected<CommandRun, ReadError> deserialize(JsonValue value);
    bool operator==(const CommandRun&) const = default;
};

// A range of the content with a style. Positions count UTF-16 code units.
struct StyleRun {
    std::uint64_t start_index = 0;
    std::uint64_t length = 0;
    WeightLabel weight_label = WeightLabel::Other;
    bool italic = false;
    Strikethrough strikethrough = Strikethrough::Other;

    [[nodiscard]] static std::expected<StyleRun, ReadError> deserialize(JsonValue value);
    bool operator==(const StyleRun&) const = default;
};

// A text held once, with ranges marked by commands and styles and attached images. Runs
// that do not read are dropped.
struct AttributedText {
    std::string content;
    std::vector<CommandRun> command_runs;
    std::vector<StyleRun> style_runs;
    std::vector<client::response::AttachmentRun> attachment_runs;

    [[nodiscard]] static std::expected<AttributedText, ReadError> deserialize(JsonValue value);
    // The attributed-text conversion: the components of the text in reading order, possibly
    // none; fails exactly when the record does not read.
    [[nodiscard]] static std::expected<TextComponents, ReadError> deserialize_as(JsonValue value);
    // The attributed plain-text conversion: the components' texts joined with nothing between.
    [[nodiscard]] static std::expected<std::string, ReadError> deserialize_as_plain(JsonValue value);
    // Splits a read text into its components.
    [[nodiscard]] TextComponents into_components() &&;
    bool operator==(const AttributedText&) const = default;
};

// The first component of an attributed text; fails as the attributed-text conversion does,
// or with "invalid length 0, expected at least 1" when there is none.
[[nodiscard]] std::expected<TextComponent, ReadError> first_attributed_component(JsonValue value);

} // namespace skimmer::client::response::text

namespace skimmer::client::response {

template<> struct JsonRead<client::response::text::WeightLabel> {
    [[nodiscard]] static std::expected<client::response::text::WeightLabel, ReadError> read(JsonValue value);
};

template<> struct JsonRead<client::response::text::Strikethrough> {
    [[nodiscard]] static std::expected<client::response::text::Strikethrough, ReadError> read(
        JsonValue value);
};

} // namespace skimmer::client::response
