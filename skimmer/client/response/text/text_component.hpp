#pragma once

#include "skimmer/client/response/reader/json_value.hpp"
#include "skimmer/client/response/reader/read_error.hpp"
#include "skimmer/client/response/text/url_endpoint.hpp"
#include "skimmer/client/response/text/verification.hpp"

#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace skimmer::client::response::text {

using client::response::JsonValue;
using client::response::ReadError;

// One piece of converted text: its characters, where it leads when tapped, its style and
// the verification mark of the text it came from.
struct TextComponent {
    std::string text;
    std::optional<client::response::url_endpoint::NavigationEndpoint> link;
    bool bold = false;
    bool italic = false;
    bool strikethrough = false;
    Verification verification = Verification::None;

    bool operator==(const TextComponent&) const = default;
};

// Components in reading order.
using TextComponents = std::vector<TextComponent>;

} // namespace skimmer::client::response::text
