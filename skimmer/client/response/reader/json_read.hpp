#pragma once

#include "skimmer/client/response/reader/json_value.hpp"
#include "skimmer/client/response/reader/read_error.hpp"

#include <concepts>
#include <cstdint>
#include <expected>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace skimmer::client::response {

// How a value of type T is read from JSON. Records give themselves a
// `static std::expected<T, ReadError> deserialize(JsonValue)`, which this primary template
// calls; enumerations without members and library types specialize it.
template<class T> struct JsonRead {
    [[nodiscard]] static std::expected<T, ReadError> read(JsonValue value) { return T::deserialize(value); }
};

template<> struct JsonRead<std::string> {
    [[nodiscard]] static std::expected<std::string, ReadError> read(JsonValue value);
};

template<> struct JsonRead<bool> {
    [[nodiscard]] static std::expected<bool, ReadError> read(JsonValue value);
};

namespace detail {

// std::expected of this standard library has no monadic operations yet.
template<class To, class From> std::expected<To, ReadError> convert(std::expected<From, ReadError> result)
{
    if (!result) {
        return std::unexpected(std::move(result.error()));
    }
    return static_cast<To>(std::move(*result));
}

[[nodiscard]] std::expected<std::uint64_t, ReadError> read_unsigned(
    JsonValue value, std::uint64_t max, std::string_view type_name);
[[nodiscard]] std::expected<std::int64_t, ReadError> read_signed(
    JsonValue value, std::int64_t min, std::int64_t max, std::string_view type_name);
[[nodiscard]] std::expected<std::uint64_t, ReadError> parse_unsigned_text(JsonValue value, std::uint64_t max);
[[nodiscard]] std::expected<std::int64_t, ReadError> parse_signed_text(
    JsonValue value, std::int64_t min, std::int64_t max);

template<class T> constexpr std::string_view integer_type_name()
{
    constexpr int bits = static_cast<int>(sizeof(T) * 8);
    if constexpr (std::is_unsigned_v<T>) {
        return bits == 8 ? "u8" : bits == 16 ? "u16" : bits == 32 ? "u32" : "u64";
    } else {
        return bits == 8 ? "i8" : bits == 16 ? "i16" : bits == 32 ? "i32" : "i64";
    }
}

} // namespace detail

// A JSON integer in the type's range. A number with a fraction or an exponent is an
// invalid type; an integer out of range an invalid value.
template<class T>
requires(std::integral<T> && !std::same_as<T, bool>) struct JsonRead<T> {
    [[nodiscard]] static std::expected<T, ReadError> read(JsonValue value)
    {
        if constexpr (std::is_unsigned_v<T>) {
            return detail::convert<T>(
                detail::read_unsigned(value, std::numeric_limits<T>::max(), detail::integer_type_name<T>()));
        } else {
            return detail::convert<T>(detail::read_signed(value, std::numeric_limits<T>::min(),
                std::numeric_limits<T>::max(), detail::integer_type_name<T>()));
        }
    }
};

// A plain list: the value must be an array, and one element that does not read fails it.
template<class T> struct JsonRead<std::vector<T>> {
    [[nodiscard]] static std::expected<std::vector<T>, ReadError> read(JsonValue value)
    {
        if (!value.is_array()) {
            return std::unexpected(ReadError::invalid_type(value, "a sequence"));
        }
        std::vector<T> items;
        items.reserve(value.size());
        for (JsonValue element : value.elements()) {
            auto item = JsonRead<T>::read(element);
            if (!item) {
                return std::unexpected(std::move(item.error()));
            }
            items.push_back(std::move(*item));
        }
        return items;
    }
};

// Null is the absent value; anything else is read as T.
template<class T> struct JsonRead<std::optional<T>> {
    [[nodiscard]] static std::expected<std::optional<T>, ReadError> read(JsonValue value)
    {
        if (value.is_null()) {
            return std::optional<T>();
        }
        return detail::convert<std::optional<T>>(JsonRead<T>::read(value));
    }
};

// The integer-written-as-text conversion: the value must be a JSON text holding a decimal
// number (an optional sign, then digits), which is parsed; a text that does not parse
// fails with the parse error's message, such as "invalid digit found in string".
template<class T>
requires(std::integral<T> && !std::same_as<T, bool>)
    [[nodiscard]] std::expected<T, ReadError> integer_text(JsonValue value)
{
    if constexpr (std::is_unsigned_v<T>) {
        return detail::convert<T>(detail::parse_unsigned_text(value, std::numeric_limits<T>::max()));
    } else {
        return detail::convert<T>(
            detail::parse_signed_text(value, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
    }
}

} // namespace skimmer::client::response
