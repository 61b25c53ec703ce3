#pragma once

#include "orvo/base/json/error.hpp"
#include "orvo/base/json/value.hpp"
#include "orvo/base/try.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Typed reading of parsed values, with the error texts of a strict typed reader:
//   invalid type: string "x", expected a boolean
//   unknown variant `Foo`, expected one of `A`, `B`, `C`
//   missing field `video_id`        duplicate field `video_id`
//   invalid length 4, expected struct variant E::V with 5 elements
namespace orvo::json {

// How a value is named in "invalid type" errors: `string "x"`, "integer `5`", "map", "null".
[[nodiscard]] std::string describe_unexpected(const Value& value);

// Error builders; the position is where `at` ended in its text.
[[nodiscard]] Error invalid_type(const Value& at, std::string_view expected);
[[nodiscard]] Error invalid_type(std::string_view unexpected, std::string_view expected, const Value& at);
[[nodiscard]] Error invalid_value(std::string_view unexpected, std::string_view expected, const Value& at);
[[nodiscard]] Error invalid_length(std::size_t length, std::string_view expected, const Value& at);
[[nodiscard]] Error unknown_variant(
    std::string_view name, std::span<const std::string_view> variants, const Value& at);
[[nodiscard]] Error unknown_field(
    std::string_view name, std::span<const std::string_view> fields, const Value& at);
[[nodiscard]] Error missing_field(std::string_view name, const Value& at);
[[nodiscard]] Error duplicate_field(std::string_view name, const Value& at);
[[nodiscard]] Error syntax_error(ErrorKind kind, const Value& at);

// Readers of plain values. Integers must be whole JSON numbers within the type's range; a
// float field also takes integers.
[[nodiscard]] Result<void> read(const Value& value, bool& out);
[[nodiscard]] Result<void> read(const Value& value, std::string& out);
[[nodiscard]] Result<void> read(const Value& value, std::uint64_t& out);
[[nodiscard]] Result<void> read(const Value& value, std::uint32_t& out);
[[nodiscard]] Result<void> read(const Value& value, std::uint16_t& out);
[[nodiscard]] Result<void> read(const Value& value, std::uint8_t& out);
[[nodiscard]] Result<void> read(const Value& value, std::int64_t& out);
[[nodiscard]] Result<void> read(const Value& value, std::int32_t& out);
[[nodiscard]] Result<void> read(const Value& value, double& out);

template<class T> [[nodiscard]] Result<void> read(const Value& value, std::optional<T>& out);
template<class T> [[nodiscard]] Result<void> read(const Value& value, std::vector<T>& out);

// Reads any supported type: the overloads above or a `read(const Value&, T&)` found by
// argument-dependent lookup in T's namespace.
template<class T> [[nodiscard]] Result<void> read_any(const Value& value, T& out)
{
    using orvo::json::read;
    return read(value, out);
}

template<class T> Result<void> read(const Value& value, std::optional<T>& out)
{
    if (value.is_null()) {
        out.reset();
        return {};
    }
    T inner {};
    auto result = read_any(value, inner);
    if (!result)
        return result;
    out = std::move(inner);
    return {};
}

template<class T> Result<void> read(const Value& value, std::vector<T>& out)
{
    if (!value.is_array())
        return std::unexpected(invalid_type(value, "a sequence"));
    std::vector<T> items;
    items.reserve(value.items().size());
    for (auto const& item : value.items()) {
        T element {};
        auto result = read_any(item, element);
        if (!result)
            return result;
        items.push_back(std::move(element));
    }
    out = std::move(items);
    return {};
}

// The externally tagged form of an enum value: either the bare variant name ("Home") or an
// object with exactly one member named after the variant ({"Watch": "id"}).
struct VariantRef {
    std::size_t index = 0; // position of the variant in the names given
    const Value* content = nullptr; // the member's value; nullptr for the bare name
    const Value* at = nullptr; // the whole tagged value, for error positions
    const Value* trailing = nullptr; // a second member, refused by `expect_end`
};

[[nodiscard]] Result<VariantRef> read_variant(const Value& value, std::span<const std::string_view> names);

// Refuses a second member after the variant's value; call it after reading the content, so
// that faults inside the content are reported first.
[[nodiscard]] Result<void> expect_end(const VariantRef& variant);

// The variant carries nothing: the bare name, or null as the member's value.
[[nodiscard]] Result<void> expect_unit(const VariantRef& variant);
// The variant carries one value (`{"Watch": "id"}`); the bare name is refused.
[[nodiscard]] Result<const Value*> expect_newtype(const VariantRef& variant);
// The variant carries fields; the bare name is refused. Returns the fields' value.
[[nodiscard]] Result<const Value*> expect_struct(const VariantRef& variant);

// Reads an enum whose variants all carry nothing; the enum's values are 0, 1, ... in the order
// of `names`.
template<class E>
[[nodiscard]] Result<void> read_unit_enum(const Value& value, E& out, std::span<const std::string_view> names)
{
    ORVO_TRY(ref, read_variant(value, names));
    if (auto unit = expect_unit(*ref); !unit)
        return unit;
    if (auto end = expect_end(*ref); !end)
        return end;
    out = static_cast<E>(ref->index);
    return {};
}

enum class UnknownFields : std::uint8_t { Ignore, Deny };

// How a record's fields may be given.
struct FieldSpec {
    std::string_view name;
    // A missing field is taken as its default instead of an error.
    bool may_be_missing = false;
};

// Reads a record given either as an object (members in any order; repeated fields refused;
// unknown members ignored or refused) or as an array of the field values in field order.
// `expecting` names the record in errors ("struct PeerRecord", "struct variant E::V").
// `visit(index, value)` reads one field. With the array form every field must be present.
template<class Visit>
[[nodiscard]] Result<void> read_fields(const Value& value, std::span<const FieldSpec> fields,
    std::string_view expecting, Visit&& visit, UnknownFields unknown = UnknownFields::Ignore);

// " with 1 element" / " with 5 elements" appended to `expecting`.
[[nodiscard]] std::string expecting_length(std::string_view expecting, std::size_t count);

template<class Visit>
Result<void> read_fields(const Value& value, std::span<const FieldSpec> fields, std::string_view expecting,
    Visit&& visit, UnknownFields unknown)
{
    if (value.is_array()) {
        auto const& items = value.items();
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (i >= items.size())
                return std::unexpected(invalid_length(i, expecting_length(expecting, fields.size()), value));
            auto result = visit(i, items[i]);
            if (!result)
                return result;
        }
        if (items.size() > fields.size())
            return std::unexpected(syntax_error(ErrorKind::TrailingCharacters, items[fields.size()]));
        return {};
    }
    if (!value.is_object())
        return std::unexpected(invalid_type(value, expecting));

    std::vector<bool> seen(fields.size(), false);
    for (auto const& member : value.members()) {
        std::size_t index = fields.size();
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (fields[i].name == member.name) {
                index = i;
                break;
            }
        }
        if (index == fields.size()) {
            if (unknown == UnknownFields::Deny) {
                std::vector<std::string_view> names;
                for (auto const& field : fields)
                    names.push_back(field.name);
                return std::unexpected(unknown_field(member.name, names, member.value));
            }
            continue;
        }
        if (seen[index])
            return std::unexpected(duplicate_field(fields[index].name, member.value));
        seen[index] = true;
        auto result = visit(index, member.value);
        if (!result)
            return result;
    }
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (!seen[i] && !fields[i].may_be_missing)
            return std::unexpected(missing_field(fields[i].name, value));
    return {};
}

} // namespace orvo::json
