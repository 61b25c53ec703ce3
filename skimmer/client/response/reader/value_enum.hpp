#pragma once

#include "skimmer/client/response/reader/json_value.hpp"
#include "skimmer/client/response/reader/read_error.hpp"

#include <array>
#include <cstddef>
#include <expected>
#include <optional>
#include <string_view>

namespace skimmer::client::response {

template<class E> struct EnumName {
    std::string_view name;
    E value;
};

// A value enumeration: a JSON text naming one of a fixed set of values (several names may
// give the same value). A text it does not know gives the catch-all value when there is
// one, else "unknown variant `{}`, expected {}" listing every accepted name in order.
template<class E, std::size_t N> struct ValueEnumLayout {
    std::array<EnumName<E>, N> names;
    std::optional<E> catch_all;

    [[nodiscard]] std::expected<E, ReadError> read(JsonValue value) const
    {
        if (!value.is_string()) {
            return std::unexpected(
                ReadError::invalid_type(value, value.is_object() ? "a string" : "string or map"));
        }
        const std::string_view text = value.text();
        for (const auto& entry : names) {
            if (entry.name == text) {
                return entry.value;
            }
        }
        if (catch_all) {
            return *catch_all;
        }
        std::array<std::string_view, N> accepted {};
        for (std::size_t i = 0; i < N; ++i) {
            accepted[i] = names[i].name;
        }
        return std::unexpected(ReadError::unknown_variant(text, accepted.data(), N, value));
    }
};

template<class E, class... Names>
[[nodiscard]] constexpr ValueEnumLayout<E, sizeof...(Names)> value_enum(Names... names)
{
    return {{names...}, std::nullopt};
}

template<class E, class... Names>
[[nodiscard]] constexpr ValueEnumLayout<E, sizeof...(Names)> value_enum_with_catch_all(
    E catch_all, Names... names)
{
    return {{names...}, catch_all};
}

} // namespace skimmer::client::response
