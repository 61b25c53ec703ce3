#pragma once

#include "skimmer/client/response/json_value.hpp"
#include "skimmer/client/response/read_error.hpp"
#include "skimmer/client/response/url_endpoint.hpp"
#include "skimmer/model/verification.hpp"

#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace skimmer::serializer::text {

using client::response::JsonValue;
using client::response::ReadError;

struct RichTextRun;

// One piece of converted text: its characters, where it leads when tapped, its style and
// the verification mark of the text it came from.
struct TextComponent {
    std::string text;
    std::optional<client::response::url_endpoint::NavigationEndpoint> link;
    bool bold = false;
    bool italic = false;
    bool strikethrough = false;
    model::Verification verification = model::Verification::None;

    // The component of one formatted run; never fails.
    [[nodiscard]] static TextComponent from(RichTextRun run);
    // The first component of an attributed text; fails as the attributed-text conversion
    // does, or with "invalid length 0, expected at least 1" when there is none.
    [[nodiscard]] static std::expected<TextComponent, ReadError> first_attributed(JsonValue value);
    bool operator==(const TextComponent&) const = default;
};

// Components in reading order.
using TextComponents = std::vector<TextComponent>;

} // namespace skimmer::serializer::text
