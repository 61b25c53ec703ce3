/*
 * Builds each kind of reader error from a factory that records the byte offset of the value at
 * fault and either static names and counts or ready-formed text. message() turns those fields into
 * the final wording, choosing by kind, so most errors format nothing until they are shown.
 * to_string() adds " at line … column …" only after set_position() has given the error a nonzero
 * line.
 */
#include "skimmer/client/response/reader/read_error.hpp"

#include "skimmer/client/response/reader/json_value.hpp"

#include <fmt/format.h>

namespace skimmer::client::response {

ReadError ReadError::syntax(std::string_view static_message, std::size_t offset)
{
    // Syntax errors take a raw offset because the parser has no JsonValue yet; message() returns
    // the static text unchanged.
    ReadError error(Kind::syntax, offset);
    error.name_ = static_message;
    return error;
}

ReadError ReadError::missing_field(std::string_view static_key, JsonValue at)
{
    ReadError error(Kind::missing_field, at.offset());
    error.name_ = static_key;
    return error;
}

ReadError ReadError::duplicate_field(std::string_view static_key, JsonValue at)
{
    ReadError error(Kind::duplicate_field, at.offset());
    error.name_ = static_key;
    return error;
}

ReadError ReadError::invalid_length(std::uint64_t present, std::string_view static_kind,
    std::string_view static_name, std::uint64_t fields, JsonValue at)
{
    // Only counts and views are stored and text_ stays empty, which is what makes message() pick
    // the record-shaped wording.
    ReadError error(Kind::invalid_length, at.offset());
    error.count_ = present;
    error.name_ = static_kind;
    error.name2_ = static_name;
    error.count2_ = fields;
    return error;
}

ReadError ReadError::invalid_length(std::uint64_t present, std::string expectation, JsonValue at)
{
    ReadError error(Kind::invalid_length, at.offset());
    error.count_ = present;
    // A non-empty text_ makes message() use the free expectation instead of the kind/name/fields
    // form.
    error.text_ = std::move(expectation);
    return error;
}

ReadError ReadError::no_variant(std::string_view static_enum_name, JsonValue at)
{
    ReadError error(Kind::no_variant, at.offset());
    error.name_ = static_enum_name;
    return error;
}

ReadError ReadError::unknown_variant(
    std::string_view value, const std::string_view* names, std::size_t count, JsonValue at)
{
    ReadError error(Kind::unknown_variant, at.offset());
    std::string& text = error.text_;
    text = fmt::format("unknown variant `{}`, expected ", value);
    // For example, count 2 with a and b gives "expected `a` or `b`"; count 3 with a, b and c gives
    // "expected one of `a`, `b`, `c`".
    if (count == 0) {
        text.append("there are no variants");
    } else if (count == 1) {
        text.append(fmt::format("`{}`", names[0]));
    } else if (count == 2) {
        text.append(fmt::format("`{}` or `{}`", names[0], names[1]));
    } else {
        text.append("one of ");
        for (std::size_t i = 0; i < count; ++i) {
            if (i > 0) {
                text.append(", ");
            }
            text.append(fmt::format("`{}`", names[i]));
        }
    }
    return error;
}

ReadError ReadError::invalid_type(JsonValue value, std::string_view expectation)
{
    // describe() supplies the first part, such as `string "abc"` or `map`.
    return invalid_type(value.describe(), expectation, value);
}

ReadError ReadError::invalid_type(std::string unexpected, std::string_view expectation, JsonValue at)
{
    ReadError error(Kind::invalid_type, at.offset());
    error.text_ = fmt::format("invalid type: {}, expected {}", unexpected, expectation);
    return error;
}

ReadError ReadError::invalid_value(JsonValue value, std::string_view expectation)
{
    ReadError error(Kind::invalid_value, value.offset());
    error.text_ = fmt::format("invalid value: {}, expected {}", value.describe(), expectation);
    return error;
}

ReadError ReadError::custom(std::string message, JsonValue at)
{
    ReadError error(Kind::custom, at.offset());
    error.text_ = std::move(message);
    return error;
}

ReadError ReadError::custom(std::string message)
{
    // Without a value there is no position, so the offset is 0.
    ReadError error(Kind::custom, 0);
    error.text_ = std::move(message);
    return error;
}

std::string ReadError::message() const
{
    switch (kind_) {
    case Kind::syntax:
        return std::string(name_);
    case Kind::missing_field:
        return fmt::format("missing field `{}`", name_);
    case Kind::duplicate_field:
        return fmt::format("duplicate field `{}`", name_);
    case Kind::invalid_length:
        if (!text_.empty()) {
            return fmt::format("invalid length {}, expected {}", count_, text_);
        }
        // For example, 2 present for struct Thumbnail with 3 fields gives "invalid length 2,
        // expected struct Thumbnail with 3 elements"; a count2_ of 1 drops the plural "s".
        return fmt::format("invalid length {}, expected {} {} with {} element{}", count_, name_, name2_,
            count2_, count2_ == 1 ? "" : "s");
    case Kind::no_variant:
        return fmt::format("data did not match any variant of untagged enum {}", name_);
    case Kind::unknown_variant:
    case Kind::invalid_type:
    case Kind::invalid_value:
    case Kind::custom:
        return text_;
    }
    // Reached only if kind_ holds a value outside the listed enumerators.
    return text_;
}

std::string ReadError::to_string() const
{
    // located() tests line_ != 0, so an error whose line was never set, or was set to 0, prints
    // without a position.
    if (!located()) {
        return message();
    }
    return fmt::format("{} at line {} column {}", message(), line_, column_);
}

void ReadError::set_position(std::size_t line, std::size_t column)
{
    line_ = line;
    column_ = column;
}

} // namespace skimmer::client::response
