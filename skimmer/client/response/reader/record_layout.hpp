#pragma once

// The reading toolkit of the response readers.
//
// A response body is parsed once into a `JsonDocument` (read_response.hpp does this and
// locates the error); every record is then read from a `JsonValue` of that tree by one
// generic reader driven by a static description of the record:
//
//     struct Thumbnail {
//         std::string url;
//         std::uint32_t width = 0;
//         [[nodiscard]] static std::expected<Thumbnail, ReadError> deserialize(JsonValue value);
//     };
//
//     std::expected<Thumbnail, ReadError> Thumbnail::deserialize(JsonValue value)
//     {
//         static constexpr auto layout = record_layout<Thumbnail>("Thumbnail",
//             required_field<&Thumbnail::url>("url").alias("src"),
//             default_field<&Thumbnail::width>("width"));
//         return layout.read(value);
//     }
//
// Fields are listed in declaration order, which is also the order of the array form. A
// field is `required_field`, `optional_field` (the member is a `std::optional`; missing or
// null leaves it empty), `default_field` (missing keeps the member's initial value) or
// `default_on_error_field` (missing, null or unreadable keeps the initial value). The
// member's type says how it is read (`JsonRead<T>`: records through their `deserialize`,
// texts, booleans, integers, plain lists as `std::vector`, logged lenient lists as
// `LenientList`); a second template argument names another reader, such as
// `silent_list<T>`, `integer_text<T>` or a text conversion. Unknown keys are skipped
// without being looked at; a known key given twice fails with "duplicate field".
//
// In the array form, fields with a default and optional fields read through a conversion
// may be left off the end; `.array_minimum(n)` on a layout states instead that exactly the
// first n elements must be given. A record that holds a record of its own type does so
// through `Indirect<T>` (indirect.hpp).
//
// Enumerations: `read_untagged` (untagged_enum.hpp), `KeyedEnumLayout` (a renderer keyed by
// its one key), `ValueEnumLayout` (a JSON text naming a value) and `TaggedEnumLayout` (a tag
// key inside the object), each with or without a catch-all. Lists: `LenientList` and
// `silent_list` (lenient_list.hpp); containers: `ContentsRenderer` and
// `FrameworkUpdateMutations`.
//
// Readers keep no state, take no lock and never log; a record either reads whole or gives
// the first error met.

#include "skimmer/client/response/reader/json_read.hpp"
#include "skimmer/client/response/reader/json_value.hpp"
#include "skimmer/client/response/reader/read_error.hpp"

#include <fmt/format.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>
#include <type_traits>

namespace skimmer::client::response {

enum class Presence : std::uint8_t { required, optional, defaulted, default_on_error };

// Lets a record be read as the body of an internally tagged variant (the tag key is not a
// field) or with leading array elements that belong to someone else.
struct ReadOptions {
    std::string_view skip_key;
    std::size_t skip_elements = 0;
};

template<class R> struct FieldLayout {
    using ReadFn = std::expected<void, ReadError> (*)(R&, JsonValue);

    std::string_view key;
    std::array<std::string_view, 2> aliases {};
    Presence presence = Presence::required;
    // The member is a std::optional: null leaves it empty.
    bool nullable = false;
    // The field may be left off the end of the array form.
    bool default_in_array = false;
    ReadFn read = nullptr;

    // A second name of the field; both names count for "duplicate field".
    [[nodiscard]] constexpr FieldLayout alias(std::string_view name) const
    {
        FieldLayout copy = *this;
        copy.aliases[copy.aliases[0].empty() ? 0 : 1] = name;
        return copy;
    }

    [[nodiscard]] bool matches(std::string_view candidate) const
    {
        return candidate == key
            || (!aliases[0].empty() && (candidate == aliases[0] || candidate == aliases[1]));
    }
};

namespace detail {

template<class M> struct MemberTraits;
template<class R, class T> struct MemberTraits<T R::*> {
    using Record = R;
    using Type = T;
};

template<class T> struct UnwrapOptional {
    using Type = T;
    static constexpr bool optional = false;
};
template<class T> struct UnwrapOptional<std::optional<T>> {
    using Type = T;
    static constexpr bool optional = true;
};

template<auto Member> using RecordOf = typename MemberTraits<decltype(Member)>::Record;
template<auto Member> using MemberOf = typename MemberTraits<decltype(Member)>::Type;
template<auto Member> inline constexpr bool member_is_optional = UnwrapOptional<MemberOf<Member>>::optional;

template<auto Member>
inline constexpr auto default_reader = &JsonRead<typename UnwrapOptional<MemberOf<Member>>::Type>::read;

template<auto Member, auto Reader>
std::expected<void, ReadError> assign_field(RecordOf<Member>& record, JsonValue value)
{
    auto result = Reader(value);
    if (!result) {
        return std::unexpected(std::move(result.error()));
    }
    record.*Member = std::move(*result);
    return {};
}

template<auto Member, auto Reader>
constexpr FieldLayout<RecordOf<Member>> make_field(
    std::string_view key, Presence presence, bool default_in_array)
{
    return {key, {}, presence, member_is_optional<Member>, default_in_array, &assign_field<Member, Reader>};
}

} // namespace detail

template<auto Member, auto Reader = detail::default_reader<Member>>
[[nodiscard]] constexpr auto required_field(std::string_view key)
{
    return detail::make_field<Member, Reader>(key, Presence::required, false);
}

// An optional field read through a conversion (a second template argument) may be left off
// the end of the array form; a plainly optional one may not.
template<auto Member, auto Reader = nullptr> [[nodiscard]] constexpr auto optional_field(std::string_view key)
{
    static_assert(detail::member_is_optional<Member>, "an optional field needs a std::optional member");
    if constexpr (std::is_null_pointer_v<decltype(Reader)>) {
        return detail::make_field<Member, detail::default_reader<Member>>(key, Presence::optional, false);
    } else {
        return detail::make_field<Member, Reader>(key, Presence::optional, true);
    }
}

template<auto Member, auto Reader = detail::default_reader<Member>>
[[nodiscard]] constexpr auto default_field(std::string_view key)
{
    return detail::make_field<Member, Reader>(key, Presence::defaulted, true);
}

template<auto Member, auto Reader = detail::default_reader<Member>>
[[nodiscard]] constexpr auto default_on_error_field(std::string_view key)
{
    return detail::make_field<Member, Reader>(key, Presence::default_on_error, true);
}

enum class ArrayForm : std::uint8_t { accepted, rejected };

template<class R, std::size_t N> struct RecordLayout {
    static_assert(N <= 64, "a record reads at most 64 fields");

    // How errors name the record: "struct Thumbnail", "struct variant ContentImage::X".
    std::string_view kind;
    std::string_view name;
    ArrayForm array_form;
    std::array<FieldLayout<R>, N> fields;

    // The same layout whose array form needs exactly the first `count` elements: the fields
    // after them may be left off the end and keep their initial values, whatever their
    // presence.
    [[nodiscard]] constexpr RecordLayout array_minimum(std::size_t count) const
    {
        RecordLayout copy = *this;
        for (std::size_t index = 0; index < N; ++index) {
            copy.fields[index].default_in_array = index >= count;
        }
        return copy;
    }

    [[nodiscard]] std::expected<R, ReadError> read(JsonValue value, ReadOptions options = {}) const
    {
        R record {};
        if (value.is_object()) {
            if (auto result = read_object(record, value, options); !result) {
                return std::unexpected(std::move(result.error()));
            }
            return record;
        }
        if (value.is_array() && array_form == ArrayForm::accepted) {
            if (auto result = read_array(record, value, options); !result) {
                return std::unexpected(std::move(result.error()));
            }
            return record;
        }
        return std::unexpected(ReadError::invalid_type(value, fmt::format("{} {}", kind, name)));
    }

private:
    static std::expected<void, ReadError> read_field(const FieldLayout<R>& field, R& record, JsonValue value)
    {
        if (field.nullable && value.is_null()) {
            return {};
        }
        auto result = field.read(record, value);
        if (!result && field.presence == Presence::default_on_error) {
            return {};
        }
        return result;
    }

    std::expected<void, ReadError> read_object(R& record, JsonValue value, const ReadOptions& options) const
    {
        std::uint64_t seen = 0;
        for (auto [key, member] : value.members()) {
            std::size_t index = 0;
            while (index < N && !fields[index].matches(key)) {
                ++index;
            }
            if (index == N || (!options.skip_key.empty() && key == options.skip_key)) {
                continue;
            }
            const std::uint64_t bit = std::uint64_t {1} << index;
            if ((seen & bit) != 0) {
                return std::unexpected(ReadError::duplicate_field(fields[index].key, member));
            }
            seen |= bit;
            if (auto result = read_field(fields[index], record, member); !result) {
                return result;
            }
        }
        for (std::size_t index = 0; index < N; ++index) {
            if ((seen & (std::uint64_t {1} << index)) == 0 && fields[index].presence == Presence::required) {
                return std::unexpected(ReadError::missing_field(fields[index].key, value));
            }
        }
        return {};
    }

    std::expected<void, ReadError> read_array(R& record, JsonValue value, const ReadOptions& options) const
    {
        std::size_t position = 0;
        std::size_t index = 0;
        for (JsonValue element : value.elements()) {
            if (position++ < options.skip_elements) {
                continue;
            }
            if (index == N) {
                return std::unexpected(ReadError::invalid_length(
                    value.size() - options.skip_elements, fmt::format("{} elements in sequence", N), value));
            }
            if (auto result = read_field(fields[index], record, element); !result) {
                return result;
            }
            ++index;
        }
        for (std::size_t rest = index; rest < N; ++rest) {
            if (!fields[rest].default_in_array) {
                return std::unexpected(ReadError::invalid_length(index, kind, name, N, value));
            }
        }
        return {};
    }
};

// A record: an object, or an array of its field values in declaration order.
template<class R, class... Fields>
[[nodiscard]] constexpr RecordLayout<R, sizeof...(Fields)> record_layout(
    std::string_view name, Fields... fields)
{
    return {"struct", name, ArrayForm::accepted, {fields...}};
}

// The record-shaped variant of an enumeration, named "Enum::Variant" in errors.
template<class R, class... Fields>
[[nodiscard]] constexpr RecordLayout<R, sizeof...(Fields)> variant_layout(
    std::string_view name, Fields... fields)
{
    return {"struct variant", name, ArrayForm::accepted, {fields...}};
}

// The record-shaped variant of an untagged enumeration, named "Enum::Variant" in errors and
// read from an object only.
template<class R, class... Fields>
[[nodiscard]] constexpr RecordLayout<R, sizeof...(Fields)> variant_form_layout(
    std::string_view name, Fields... fields)
{
    return {"struct variant", name, ArrayForm::rejected, {fields...}};
}

// A form of an untagged enumeration: read from an object only.
template<class R, class... Fields>
[[nodiscard]] constexpr RecordLayout<R, sizeof...(Fields)> form_layout(
    std::string_view name, Fields... fields)
{
    return {"struct", name, ArrayForm::rejected, {fields...}};
}

} // namespace skimmer::client::response
