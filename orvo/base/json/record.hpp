#pragma once

#include "orvo/base/debug.hpp"
#include "orvo/base/json/read.hpp"
#include "orvo/base/json/value.hpp"
#include "orvo/base/try.hpp"

#include <fmt/format.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

// Records and externally tagged enums described by a table of their fields.
//
// A record type lists its fields in order:
//   static constexpr auto fields() { return std::tuple {json::field("id", &Peer::id), ...}; }
// A tagged enum is a std::variant whose alternatives each carry
//   static constexpr std::string_view name = "SetSetting";
// and a `fields()` table; an empty table makes a unit variant, written as its bare name.
namespace orvo::json {

template<class S, class T> struct Field {
    std::string_view name;
    T S::*member;
    bool may_be_missing = false;
};

template<class S, class T> constexpr Field<S, T> field(std::string_view name, T S::*member)
{
    return {name, member, false};
}

// A field that reads as its default when the object lacks it.
template<class S, class T> constexpr Field<S, T> field_or_default(std::string_view name, T S::*member)
{
    return {name, member, true};
}

// Writers of plain values into a tree.
inline Value to_value(bool flag)
{
    return Value(flag);
}
inline Value to_value(const std::string& text)
{
    return Value(text);
}
inline Value to_value(std::string_view text)
{
    return Value(text);
}
inline Value to_value(std::uint64_t number)
{
    return Value(number);
}
inline Value to_value(std::uint32_t number)
{
    return Value(static_cast<std::uint64_t>(number));
}
inline Value to_value(std::uint16_t number)
{
    return Value(static_cast<std::uint64_t>(number));
}
inline Value to_value(std::uint8_t number)
{
    return Value(static_cast<std::uint64_t>(number));
}
inline Value to_value(std::int64_t number)
{
    return Value(number);
}
inline Value to_value(std::int32_t number)
{
    return Value(static_cast<std::int64_t>(number));
}
inline Value to_value(double number)
{
    return Value(number);
}
template<class T> Value to_value(const std::optional<T>& value);
template<class T> Value to_value(const std::vector<T>& values);

// Writes any supported type: the overloads above or a `to_value(const T&)` found by
// argument-dependent lookup in T's namespace.
template<class T> Value to_value_any(const T& value)
{
    using orvo::json::to_value;
    return to_value(value);
}

template<class T> Value to_value(const std::optional<T>& value)
{
    return value ? to_value_any(*value) : Value();
}

template<class T> Value to_value(const std::vector<T>& values)
{
    Value array = Value::array();
    for (auto const& value : values)
        array.push_back(to_value_any(value));
    return array;
}

// The record's fields as an object, in table order.
template<class S> Value record_to_value(const S& record)
{
    Value object = Value::object();
    std::apply(
        [&](auto const&... f) {
            (object.push_member(std::string(f.name), to_value_any(record.*f.member)), ...);
        },
        S::fields());
    return object;
}

template<class S> constexpr auto field_specs()
{
    return std::apply(
        [](auto const&... f) {
            return std::array<FieldSpec, sizeof...(f)> {FieldSpec {f.name, f.may_be_missing}...};
        },
        S::fields());
}

// Reads the record's fields into `out` (object or array form, see `read_fields`).
template<class S>
[[nodiscard]] Result<void> read_record(
    const Value& value, S& out, std::string_view expecting, UnknownFields unknown = UnknownFields::Ignore)
{
    static constexpr auto specs = field_specs<S>();
    auto const visit = [&](std::size_t index, const Value& field_value) -> Result<void> {
        Result<void> result;
        std::size_t position = 0;
        std::apply(
            [&](auto const&... f) {
                ((position++ == index ? (void)(result = read_any(field_value, out.*f.member)) : void()), ...);
            },
            S::fields());
        return result;
    };
    return read_fields(value, std::span<const FieldSpec>(specs), expecting, visit, unknown);
}

// `Name { a: 1, b: "x" }` from the table.
template<class S> void record_debug(std::string& out, std::string_view name, const S& record)
{
    debug::Struct builder(out, name);
    std::apply([&](auto const&... f) { (builder.field(f.name, record.*f.member), ...); }, S::fields());
    builder.finish();
}

template<class Alt> constexpr bool is_unit_variant = std::tuple_size_v<decltype(Alt::fields())> == 0;

template<class V> struct VariantNames;

template<class... Alts> struct VariantNames<std::variant<Alts...>> {
    static constexpr std::array<std::string_view, sizeof...(Alts)> names {Alts::name...};
};

// The variant names of a tagged enum, in declaration order.
template<class V> constexpr auto variant_names()
{
    return VariantNames<V>::names;
}

// "Unit" or {"Variant": {fields...}}.
template<class V> Value tagged_to_value(const V& tagged)
{
    return std::visit(
        [](auto const& alt) {
            using Alt = std::decay_t<decltype(alt)>;
            if constexpr (is_unit_variant<Alt>) {
                return Value(Alt::name);
            } else {
                Value object = Value::object();
                object.push_member(std::string(Alt::name), record_to_value(alt));
                return object;
            }
        },
        tagged);
}

// `Unit` or `Variant { field: value, .. }`.
template<class V> void tagged_debug(std::string& out, const V& tagged)
{
    std::visit(
        [&](auto const& alt) {
            using Alt = std::decay_t<decltype(alt)>;
            if constexpr (is_unit_variant<Alt>)
                out.append(Alt::name);
            else
                record_debug(out, Alt::name, alt);
        },
        tagged);
}

template<class V, class Alt>
Result<V> read_tagged_alternative(const VariantRef& ref, std::string_view enum_name)
{
    Alt alt {};
    if constexpr (is_unit_variant<Alt>) {
        ORVO_TRY_VOID(expect_unit(ref));
    } else {
        ORVO_TRY(content, expect_struct(ref));
        std::string const expecting = fmt::format("struct variant {}::{}", enum_name, Alt::name);
        ORVO_TRY_VOID(read_record(**content, alt, expecting));
    }
    ORVO_TRY_VOID(expect_end(ref));
    return V(std::move(alt));
}

template<class V, std::size_t... I>
Result<V> read_tagged_at(const VariantRef& ref, std::string_view enum_name, std::index_sequence<I...>)
{
    Result<V> result = std::unexpected(Error {});
    ((ref.index == I
             ? (void)(result = read_tagged_alternative<V, std::variant_alternative_t<I, V>>(ref, enum_name))
             : void()),
        ...);
    return result;
}

// Reads the externally tagged form; `enum_name` names the enum in errors
// ("struct variant LumeAction::SetSetting").
template<class V> [[nodiscard]] Result<V> read_tagged(const Value& value, std::string_view enum_name)
{
    static constexpr auto names = variant_names<V>();
    ORVO_TRY(ref, read_variant(value, std::span<const std::string_view>(names)));
    return read_tagged_at<V>(*ref, enum_name, std::make_index_sequence<std::variant_size_v<V>> {});
}

} // namespace orvo::json
