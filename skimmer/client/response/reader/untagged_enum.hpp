#pragma once

#include "skimmer/client/response/reader/json_value.hpp"
#include "skimmer/client/response/reader/read_error.hpp"

#include <expected>
#include <optional>
#include <string_view>

namespace skimmer::client::response {

// An untagged enumeration: each form's reader is tried in order on the same value, and the
// first that reads gives the result (E is built from it). The forms' own errors are
// dropped; when none reads: "data did not match any variant of untagged enum {name}".
// `name` must outlive the error (pass a literal).
template<class E, auto... Forms>
[[nodiscard]] std::expected<E, ReadError> read_untagged(JsonValue value, std::string_view name)
{
    std::optional<E> result;
    auto attempt = [&](auto form) {
        auto read = form(value);
        if (!read) {
            return false;
        }
        result.emplace(E {std::move(*read)});
        return true;
    };
    (attempt(Forms) || ...);
    if (!result) {
        return std::unexpected(ReadError::no_variant(name, value));
    }
    return std::move(*result);
}

} // namespace skimmer::client::response
