#pragma once

#include "skimmer/client/response/reader/json_value.hpp"
#include "skimmer/client/response/reader/lenient_list.hpp"
#include "skimmer/client/response/reader/read_error.hpp"

#include <expected>
#include <vector>

namespace skimmer::client::response {

// The generic list container of the browse pages: one silent lenient list under "contents",
// "tabs" or "items". Unlike other records, a second list key is no error: the later list
// replaces the earlier one. There is no array form.
template<class T> struct ContentsRenderer {
    std::vector<T> contents;

    [[nodiscard]] static std::expected<ContentsRenderer, ReadError> deserialize(JsonValue value)
    {
        if (!value.is_object()) {
            return std::unexpected(ReadError::invalid_type(value, "map"));
        }
        ContentsRenderer renderer;
        bool seen = false;
        for (auto [key, member] : value.members()) {
            if (key != "contents" && key != "tabs" && key != "items") {
                continue;
            }
            auto list = silent_list<T>(member);
            if (!list) {
                return std::unexpected(std::move(list.error()));
            }
            renderer.contents = std::move(*list);
            seen = true;
        }
        if (!seen) {
            return std::unexpected(ReadError::missing_field("contents", value));
        }
        return renderer;
    }
    bool operator==(const ContentsRenderer&) const = default;
};

} // namespace skimmer::client::response
