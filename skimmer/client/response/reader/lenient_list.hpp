#pragma once

#include "skimmer/client/response/reader/json_read.hpp"
#include "skimmer/client/response/reader/json_value.hpp"
#include "skimmer/client/response/reader/read_error.hpp"

#include <expected>
#include <string>
#include <vector>

namespace skimmer::client::response {

// The result of a logged lenient list: the elements that read, in the order received,
// and one warning per element that did not, holding that element as compact JSON.
template<class T> struct LenientList {
    std::vector<T> items;
    std::vector<std::string> warnings;

    bool operator==(const LenientList&) const = default;
};

inline constexpr std::string_view lenient_warning_prefix = "error deserializing item: ";

// A logged lenient list: only a value that is not an array fails; an element that does not
// read becomes the warning "error deserializing item: {}" and reading goes on.
template<class T, auto Reader = &JsonRead<T>::read>
[[nodiscard]] std::expected<LenientList<T>, ReadError> lenient_list(JsonValue value)
{
    if (!value.is_array()) {
        return std::unexpected(ReadError::invalid_type(value, "a sequence"));
    }
    LenientList<T> list;
    list.items.reserve(value.size());
    for (JsonValue element : value.elements()) {
        auto item = Reader(element);
        if (item) {
            list.items.push_back(std::move(*item));
            continue;
        }
        std::string warning(lenient_warning_prefix);
        element.write_compact(warning);
        list.warnings.push_back(std::move(warning));
    }
    return list;
}

template<class T> struct JsonRead<LenientList<T>> {
    [[nodiscard]] static std::expected<LenientList<T>, ReadError> read(JsonValue value)
    {
        return lenient_list<T>(value);
    }
};

// A plain list whose elements are read by another reader than the element type's own.
template<class T, auto Reader = &JsonRead<T>::read>
[[nodiscard]] std::expected<std::vector<T>, ReadError> plain_list(JsonValue value)
{
    if (!value.is_array()) {
        return std::unexpected(ReadError::invalid_type(value, "a sequence"));
    }
    std::vector<T> items;
    items.reserve(value.size());
    for (JsonValue element : value.elements()) {
        auto item = Reader(element);
        if (!item) {
            return std::unexpected(std::move(item.error()));
        }
        items.push_back(std::move(*item));
    }
    return items;
}

// A silent lenient list: as the logged one, but an element that does not read is dropped
// without a trace.
template<class T, auto Reader = &JsonRead<T>::read>
[[nodiscard]] std::expected<std::vector<T>, ReadError> silent_list(JsonValue value)
{
    if (!value.is_array()) {
        return std::unexpected(ReadError::invalid_type(value, "a sequence"));
    }
    std::vector<T> items;
    items.reserve(value.size());
    for (JsonValue element : value.elements()) {
        if (auto item = Reader(element)) {
            items.push_back(std::move(*item));
        }
    }
    return items;
}

} // namespace skimmer::client::response
