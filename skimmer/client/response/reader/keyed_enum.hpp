#pragma once

#include "skimmer/client/response/reader/json_read.hpp"
#include "skimmer/client/response/reader/json_value.hpp"
#include "skimmer/client/response/reader/read_error.hpp"

#include <array>
#include <cstddef>
#include <expected>
#include <string_view>

namespace skimmer::client::response {

template<class E> struct KeyedVariant {
    std::string_view key;
    // Reads the variant's body; null for a variant without a body.
    std::expected<E, ReadError> (*read_body)(JsonValue body) = nullptr;
    // Builds a variant without a body, which a bare JSON text may also name.
    E (*unit)() = nullptr;
};

namespace detail {

template<class E, class Payload, auto Reader> std::expected<E, ReadError> read_keyed_body(JsonValue body)
{
    auto payload = Reader(body);
    if (!payload) {
        return std::unexpected(std::move(payload.error()));
    }
    return E {std::move(*payload)};
}

} // namespace detail

// A variant whose body is read as Payload (E is built from the payload). An alias key is
// one more entry with the same payload.
template<class E, class Payload, auto Reader = &JsonRead<Payload>::read>
[[nodiscard]] constexpr KeyedVariant<E> keyed_variant(std::string_view key)
{
    return {key, &detail::read_keyed_body<E, Payload, Reader>, nullptr};
}

// A renderer-keyed enumeration: an object with exactly one key, which names the variant,
// and whose value is the variant's body. A key it does not know gives the catch-all (its
// body skipped unread) when there is one, else "unknown variant `{}`, expected {}".
template<class E, std::size_t N> struct KeyedEnumLayout {
    std::array<KeyedVariant<E>, N> variants;
    E (*catch_all)() = nullptr;

    [[nodiscard]] std::expected<E, ReadError> read(JsonValue value) const
    {
        if (value.is_string()) {
            return read_bare(value);
        }
        if (!value.is_object()) {
            return std::unexpected(ReadError::invalid_type(value, "string or map"));
        }
        if (value.size() != 1) {
            return std::unexpected(ReadError::invalid_value(value, "map with a single key"));
        }
        const auto [key, body] = *value.members().begin();
        for (const auto& variant : variants) {
            if (variant.key != key) {
                continue;
            }
            if (variant.read_body) {
                return variant.read_body(body);
            }
            if (!body.is_null()) {
                return std::unexpected(ReadError::invalid_type(body, "unit variant"));
            }
            return variant.unit();
        }
        if (catch_all) {
            return catch_all();
        }
        return unknown(key, value);
    }

private:
    std::expected<E, ReadError> read_bare(JsonValue value) const
    {
        for (const auto& variant : variants) {
            if (variant.key == value.text()) {
                if (variant.unit) {
                    return variant.unit();
                }
                return std::unexpected(ReadError::invalid_type("unit variant", "newtype variant", value));
            }
        }
        if (catch_all) {
            return std::unexpected(ReadError::invalid_type("unit variant", "newtype variant", value));
        }
        return unknown(value.text(), value);
    }

    std::expected<E, ReadError> unknown(std::string_view key, JsonValue at) const
    {
        std::array<std::string_view, N> accepted {};
        for (std::size_t i = 0; i < N; ++i) {
            accepted[i] = variants[i].key;
        }
        return std::unexpected(ReadError::unknown_variant(key, accepted.data(), N, at));
    }
};

template<class E, class... Variants>
[[nodiscard]] constexpr KeyedEnumLayout<E, sizeof...(Variants)> keyed_enum(Variants... variants)
{
    return {{variants...}, nullptr};
}

template<class E, class... Variants>
[[nodiscard]] constexpr KeyedEnumLayout<E, sizeof...(Variants)> keyed_enum_with_catch_all(
    E (*catch_all)(), Variants... variants)
{
    return {{variants...}, catch_all};
}

} // namespace skimmer::client::response
