/*
 * Turns parsed values into C++ values and builds the error messages of a strict typed reader when
 * they do not fit. Every error passes through make, which takes its position from the value it
 * blames, while describe_unexpected supplies the wording for the value found. The plain readers
 * check the value's type and write to out only on success. read_variant resolves an externally
 * tagged enum into a VariantRef, which the expect_* functions then check for the shape the variant
 * needs.
 */
#include "orvo/base/json/read.hpp"

#include "orvo/base/debug.hpp"
#include "orvo/base/float_text.hpp"
#include "orvo/base/try.hpp"

#include <fmt/format.h>

#include <limits>

namespace orvo::json {

namespace {

// Each error carries the line and column recorded on the blamed Value.
Error make(ErrorKind kind, std::string message, const Value& at)
{
    return Error {kind, std::move(message), at.line(), at.column()};
}

// Names go in backticks: one name gives "`A`", two give "`A` or `B`", and three or more give "one
// of `A`, `B`, `C`". The callers in this file handle an empty list before calling.
std::string one_of(std::span<const std::string_view> names)
{
    if (names.size() == 1)
        return fmt::format("`{}`", names[0]);
    if (names.size() == 2)
        return fmt::format("`{}` or `{}`", names[0], names[1]);
    std::string out = "one of ";
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0)
            out.append(", ");
        fmt::format_to(std::back_inserter(out), "`{}`", names[i]);
    }
    return out;
}

// Shared by the integer readers. A UInt above T's maximum or an Int below T's minimum is an
// invalid value: for example, 300 read as u8 fails 300 > 255 and gives "invalid value: integer
// `300`, expected u8". Any other type, Float included, is an invalid type.
template<class T> Result<void> read_integer(const Value& value, T& out, std::string_view type_name)
{
    if (value.type() == Value::Type::UInt) {
        if (value.as_uint() > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
            return std::unexpected(invalid_value(describe_unexpected(value), type_name, value));
        out = static_cast<T>(value.as_uint());
        return {};
    }
    if (value.type() == Value::Type::Int) {
        // For unsigned targets an Int value is refused without a range check.
        if constexpr (std::is_unsigned_v<T>) {
            return std::unexpected(invalid_value(describe_unexpected(value), type_name, value));
        } else {
            if (value.as_int() < static_cast<std::int64_t>(std::numeric_limits<T>::min()))
                return std::unexpected(invalid_value(describe_unexpected(value), type_name, value));
            out = static_cast<T>(value.as_int());
            return {};
        }
    }
    return std::unexpected(invalid_type(value, type_name));
}

} // namespace

std::string describe_unexpected(const Value& value)
{
    switch (value.type()) {
    case Value::Type::Null:
        return "null";
    case Value::Type::Bool:
        return fmt::format("boolean `{}`", value.as_bool());
    case Value::Type::Int:
        return fmt::format("integer `{}`", value.as_int());
    case Value::Type::UInt:
        return fmt::format("integer `{}`", value.as_uint());
    // The float is written with write_float in Decimal style and enclosed in backticks like the
    // other scalars.
    case Value::Type::Float: {
        std::string out = "floating point `";
        write_float(out, value.as_float(), FloatStyle::Decimal);
        out.push_back('`');
        return out;
    }
    // debug_string yields the quoted form, giving `string "x"`.
    case Value::Type::String:
        return "string " + debug::debug_string(value.as_string());
    case Value::Type::Array:
        return "sequence";
    case Value::Type::Object:
        return "map";
    }
    // Reached only if the type holds a value outside the cases above.
    return "value";
}

Error invalid_type(const Value& at, std::string_view expected)
{
    return invalid_type(describe_unexpected(at), expected, at);
}

Error invalid_type(std::string_view unexpected, std::string_view expected, const Value& at)
{
    return make(
        ErrorKind::InvalidType, fmt::format("invalid type: {}, expected {}", unexpected, expected), at);
}

Error invalid_value(std::string_view unexpected, std::string_view expected, const Value& at)
{
    return make(
        ErrorKind::InvalidValue, fmt::format("invalid value: {}, expected {}", unexpected, expected), at);
}

Error invalid_length(std::size_t length, std::string_view expected, const Value& at)
{
    return make(
        ErrorKind::InvalidLength, fmt::format("invalid length {}, expected {}", length, expected), at);
}

Error unknown_variant(std::string_view name, std::span<const std::string_view> variants, const Value& at)
{
    // An empty list gets its own wording instead of an empty "expected" clause.
    if (variants.empty())
        return make(
            ErrorKind::UnknownVariant, fmt::format("unknown variant `{}`, there are no variants", name), at);
    return make(ErrorKind::UnknownVariant,
        fmt::format("unknown variant `{}`, expected {}", name, one_of(variants)), at);
}

Error unknown_field(std::string_view name, std::span<const std::string_view> fields, const Value& at)
{
    if (fields.empty())
        return make(
            ErrorKind::UnknownField, fmt::format("unknown field `{}`, there are no fields", name), at);
    return make(
        ErrorKind::UnknownField, fmt::format("unknown field `{}`, expected {}", name, one_of(fields)), at);
}

Error missing_field(std::string_view name, const Value& at)
{
    return make(ErrorKind::MissingField, fmt::format("missing field `{}`", name), at);
}

Error duplicate_field(std::string_view name, const Value& at)
{
    return make(ErrorKind::DuplicateField, fmt::format("duplicate field `{}`", name), at);
}

// The message is the fixed text that syntax_message gives for kind.
Error syntax_error(ErrorKind kind, const Value& at)
{
    return make(kind, std::string(syntax_message(kind)), at);
}

std::string expecting_length(std::string_view expecting, std::size_t count)
{
    // A count of 1 takes the singular, giving "... with 1 element", while ("struct variant E::V",
    // 5) gives "struct variant E::V with 5 elements".
    if (count == 1)
        return fmt::format("{} with 1 element", expecting);
    return fmt::format("{} with {} elements", expecting, count);
}

Result<void> read(const Value& value, bool& out)
{
    if (!value.is_bool())
        return std::unexpected(invalid_type(value, "a boolean"));
    out = value.as_bool();
    return {};
}

Result<void> read(const Value& value, std::string& out)
{
    if (!value.is_string())
        return std::unexpected(invalid_type(value, "a string"));
    out = value.as_string();
    return {};
}

Result<void> read(const Value& value, std::uint64_t& out)
{
    return read_integer(value, out, "u64");
}
Result<void> read(const Value& value, std::uint32_t& out)
{
    return read_integer(value, out, "u32");
}
Result<void> read(const Value& value, std::uint16_t& out)
{
    return read_integer(value, out, "u16");
}
Result<void> read(const Value& value, std::uint8_t& out)
{
    return read_integer(value, out, "u8");
}
Result<void> read(const Value& value, std::int64_t& out)
{
    return read_integer(value, out, "i64");
}
Result<void> read(const Value& value, std::int32_t& out)
{
    return read_integer(value, out, "i32");
}

Result<void> read(const Value& value, double& out)
{
    // Any number type passes and the result comes from as_float, so an f64 field also takes
    // integer values.
    if (!value.is_number())
        return std::unexpected(invalid_type(value, "f64"));
    out = value.as_float();
    return {};
}

// The bare-string form yields a null content. The object form takes its tag from the first member
// alone and its content from that member's value.
Result<VariantRef> read_variant(const Value& value, std::span<const std::string_view> names)
{
    // Linear search: if names repeats a name, the first index wins. An unknown name is reported at
    // the value that carried it.
    auto const find = [&](const std::string& name, const Value& at) -> Result<std::size_t> {
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] == name)
                return i;
        return std::unexpected(unknown_variant(name, names, at));
    };
    if (value.is_string()) {
        ORVO_TRY(index, find(value.as_string(), value));
        return VariantRef {*index, nullptr, &value};
    }
    // Neither a string nor an object is reported as the syntax error ExpectedSomeValue at the
    // whole value, not as a type error.
    if (!value.is_object())
        return std::unexpected(syntax_error(ErrorKind::ExpectedSomeValue, value));
    auto const& members = value.members();
    // An empty object has no tag and fails the same way.
    if (members.empty())
        return std::unexpected(syntax_error(ErrorKind::ExpectedSomeValue, value));
    ORVO_TRY(index, find(members[0].name, members[0].value));
    // With more than one member, trailing is set so that expect_end refuses the value only after
    // the content has been read.
    const Value* const trailing = members.size() > 1 ? &members[0].value : nullptr;
    return VariantRef {*index, &members[0].value, &value, trailing};
}

Result<void> expect_end(const VariantRef& variant)
{
    // Only the closing brace may follow the variant's value.
    if (variant.trailing != nullptr)
        return std::unexpected(syntax_error(ErrorKind::ExpectedSomeValue, *variant.trailing));
    return {};
}

Result<void> expect_unit(const VariantRef& variant)
{
    // Both "Home" and {"Home": null} read as a unit variant. Any other content fails as an invalid
    // type against "unit".
    if (variant.content == nullptr || variant.content->is_null())
        return {};
    return std::unexpected(invalid_type(*variant.content, "unit"));
}

Result<const Value*> expect_newtype(const VariantRef& variant)
{
    // The bare name has no content to return, so the error is placed at the whole tagged value:
    // "invalid type: unit variant, expected newtype variant".
    if (variant.content == nullptr)
        return std::unexpected(invalid_type("unit variant", "newtype variant", *variant.at));
    return variant.content;
}

Result<const Value*> expect_struct(const VariantRef& variant)
{
    // The same check as expect_newtype, worded for struct variants.
    if (variant.content == nullptr)
        return std::unexpected(invalid_type("unit variant", "struct variant", *variant.at));
    return variant.content;
}

} // namespace orvo::json
