#pragma once

#include "skimmer/client/response/reader/json_value.hpp"
#include "skimmer/client/response/reader/read_error.hpp"
#include "skimmer/client/response/text/text_component.hpp"
#include "skimmer/client/response/text/url_endpoint.hpp"

#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace skimmer::client::response::text {

// One formatted run. A link that does not read leaves the run without one.
struct RichTextRun {
    std::string text;
    std::optional<client::response::url_endpoint::NavigationEndpoint> navigation_endpoint;
    bool bold = false;
    bool italic = false;
    bool strikethrough = false;

    [[nodiscard]] static std::expected<RichTextRun, ReadError> deserialize(JsonValue value);
    // The component of this run; never fails.
    [[nodiscard]] TextComponent into_component() &&;
    bool operator==(const RichTextRun&) const = default;
};

// A list of formatted runs; one run that does not read fails it.
struct RichTextInternal {
    std::vector<RichTextRun> runs;

    [[nodiscard]] static std::expected<RichTextInternal, ReadError> deserialize(JsonValue value);
    bool operator==(const RichTextInternal&) const = default;
};

// The rich-text conversion: one component per run, in run order.
[[nodiscard]] std::expected<TextComponents, ReadError> rich_text(JsonValue value);
// The first-run conversion: the first run's component; no run fails with
// "invalid length 0, expected at least 1".
[[nodiscard]] std::expected<TextComponent, ReadError> first_run_text_component(JsonValue value);

} // namespace skimmer::client::response::text
