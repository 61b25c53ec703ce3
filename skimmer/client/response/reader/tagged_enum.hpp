#pragma once

#include "skimmer/client/response/reader/json_value.hpp"
#include "skimmer/client/response/reader/read_error.hpp"
#include "skimmer/client/response/reader/record_layout.hpp"

#include <fmt/format.h>

#include <array>
#include <charconv>
#include <cstddef>
#include <expected>
#include <string_view>

namespace skimmer::client::response {

template<class E> struct TaggedVariant {
    std::string_view tag;
    // Reads the body: the same object without its tag key, or the array after its tag.
    std::expected<E, ReadError> (*read_body)(JsonValue value, ReadOptions options);
};

namespace detail {

template<class E, class Payload>
std::expected<E, ReadError> read_tagged_body(JsonValue value, ReadOptions options)
{
    auto payload = Payload::deserialize(value, options);
    if (!payload) {
        return std::unexpected(std::move(payload.error()));
    }
    return E {std::move(*payload)};
}

} // namespace detail

// A variant whose body is the record Payload, which offers
// `static deserialize(JsonValue, ReadOptions)` (usually `layout.read(value, options)`).
template<class E, class Payload> [[nodiscard]] constexpr TaggedVariant<E> tagged_variant(std::string_view tag)
{
    return {tag, &detail::read_tagged_body<E, Payload>};
}

// An internally tagged enumeration: the key `tag_key` of the object holds the variant's name
// (or its position as an integer) and the object's other keys form the body. In the array
// form the tag is the first element. An unknown name or position selects the catch-all
// (its body skipped) when there is one.
template<class E, std::size_t N> struct TaggedEnumLayout {
    std::string_view name;
    std::string_view tag_key;
    std::array<TaggedVariant<E>, N> variants;
    E (*catch_all)() = nullptr;

    [[nodiscard]] std::expected<E, ReadError> read(JsonValue value) const
    {
        if (value.is_object()) {
            const JsonValue* tag = nullptr;
            JsonValue found = value;
            for (auto [key, member] : value.members()) {
                if (key != tag_key) {
                    continue;
                }
                if (tag) {
                    return std::unexpected(ReadError::duplicate_field(tag_key, member));
                }
                found = member;
                tag = &found;
            }
            if (!tag) {
                return std::unexpected(ReadError::missing_field(tag_key, value));
            }
            return dispatch(*tag, value, ReadOptions {tag_key, 0});
        }
        if (value.is_array()) {
            if (value.size() == 0) {
                return std::unexpected(
                    ReadError::invalid_length(0, fmt::format("internally tagged enum {}", name), value));
            }
            return dispatch(*value.elements().begin(), value, ReadOptions {{}, 1});
        }
        return std::unexpected(
            ReadError::invalid_type(value, fmt::format("internally tagged enum {}", name)));
    }

private:
    std::expected<E, ReadError> dispatch(JsonValue tag, JsonValue value, ReadOptions options) const
    {
        if (tag.is_string()) {
            for (const auto& variant : variants) {
                if (variant.tag == tag.text()) {
                    return variant.read_body(value, options);
                }
            }
            if (catch_all) {
                return catch_all();
            }
            std::array<std::string_view, N> accepted {};
            for (std::size_t i = 0; i < N; ++i) {
                accepted[i] = variants[i].tag;
            }
            return std::unexpected(ReadError::unknown_variant(tag.text(), accepted.data(), N, tag));
        }
        if (tag.is_number() && tag.is_integer() && !tag.is_negative()) {
            std::size_t index = 0;
            const std::string_view text = tag.text();
            const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), index);
            if (ec == std::errc() && index < N) {
                return variants[index].read_body(value, options);
            }
            if (catch_all) {
                return catch_all();
            }
            return std::unexpected(
                ReadError::invalid_value(tag, fmt::format("variant index 0 <= i < {}", N)));
        }
        return std::unexpected(ReadError::invalid_type(tag, "variant identifier"));
    }
};

} // namespace skimmer::client::response
