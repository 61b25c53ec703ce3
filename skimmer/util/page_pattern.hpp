#pragma once

#include <optional>
#include <string>
#include <string_view>

// Values the client takes from the service's pages and cookies. They are found
// by plain scanning rather than with std::regex, whose backtracking overflows
// the stack on pages of a few megabytes.
namespace skimmer::util {

// The visitor data of a page: the value of the first `"visitorData":"..."` pair
// that consists of visitor-data characters.
[[nodiscard]] std::optional<std::string> find_visitor_data(std::string_view page);

// The client version of a page or script: the value of the first
// `"INNERTUBE_CONTEXT_CLIENT_VERSION":"..."`, `"INNERTUBE_CLIENT_VERSION":"..."`
// or `"clientVersion":"..."` pair that looks like a version ("2.20241216.05.00").
[[nodiscard]] std::optional<std::string> find_client_version(std::string_view page);

// Whether a text may go into a header as visitor data: non-empty, at most 256
// characters of the URL-safe base64 alphabet, "%" and "=".
[[nodiscard]] bool is_visitor_data(std::string_view text);

// Whether a text may go into a header as a client version: non-empty, at most
// 64 characters, digits separated by single dots.
[[nodiscard]] bool is_client_version(std::string_view text);

} // namespace skimmer::util
