/*
 * Converts parsed JSON values into strings, booleans and integers for the JsonRead
 * specializations, reporting mismatches as ReadError. There are two integer paths. read_unsigned
 * and read_signed take a JSON number that has integer_flag, parse its text and check it against
 * the bounds the template passes. parse_unsigned_text and parse_signed_text instead take a JSON
 * string of decimal digits, split it into sign and digits through split_decimal, and report
 * failures with service-client wording rather than type errors.
 */
#include "skimmer/client/response/reader/json_read.hpp"

#include <charconv>

namespace skimmer::client::response {

std::expected<std::string, ReadError> JsonRead<std::string>::read(JsonValue value)
{
    if (!value.is_string()) {
        return std::unexpected(ReadError::invalid_type(value, "a string"));
    }
    // The decoded bytes are copied, so the returned string does not depend on the document staying
    // alive.
    return std::string(value.text());
}

std::expected<bool, ReadError> JsonRead<bool>::read(JsonValue value)
{
    if (!value.is_bool()) {
        return std::unexpected(ReadError::invalid_type(value, "a boolean"));
    }
    return value.as_bool();
}

namespace detail {

std::expected<std::uint64_t, ReadError> read_unsigned(
    JsonValue value, std::uint64_t max, std::string_view type_name)
{
    // A fraction or exponent makes the value an invalid type rather than an out-of-range value, so
    // 1.0 and 1e3 fail here.
    if (!value.is_number() || !value.is_integer()) {
        return std::unexpected(ReadError::invalid_type(value, type_name));
    }
    const std::string_view text = value.text();
    std::uint64_t result = 0;
    // The parser only lets "-0" through as a negative zero, because "-00" is rejected. Any other
    // negative number is out of range for an unsigned type.
    if (value.is_negative()) {
        // "-0" is zero; every other negative integer is out of range.
        if (text.find_first_not_of("-0") == std::string_view::npos) {
            return 0;
        }
        return std::unexpected(ReadError::invalid_value(value, type_name));
    }
    // from_chars fails with out of range above the uint64 maximum. A smaller value above max, such
    // as 300 for u8 with max 255, fails the comparison instead. Both give invalid value.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), result);
    if (ec != std::errc() || end != text.data() + text.size() || result > max) {
        return std::unexpected(ReadError::invalid_value(value, type_name));
    }
    return result;
}

std::expected<std::int64_t, ReadError> read_signed(
    JsonValue value, std::int64_t min, std::int64_t max, std::string_view type_name)
{
    if (!value.is_number() || !value.is_integer()) {
        return std::unexpected(ReadError::invalid_type(value, type_name));
    }
    const std::string_view text = value.text();
    std::int64_t result = 0;
    // The signed from_chars accepts the leading minus itself, so -129 is parsed and then fails
    // against an i8 minimum of -128.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), result);
    if (ec != std::errc() || end != text.data() + text.size() || result < min || result > max) {
        return std::unexpected(ReadError::invalid_value(value, type_name));
    }
    return result;
}

namespace {

// Splits an optional sign off a decimal text and checks that the rest is digits, as the
// standard integer parsing of the service client does.
std::expected<std::pair<bool, std::string_view>, ReadError> split_decimal(JsonValue value, bool allow_minus)
{
    // A plus sign is always allowed, a minus sign only for signed targets. So "+7" passes for
    // both, "-5" read as unsigned fails as an invalid digit, and "+" alone or "" fails.
    if (!value.is_string()) {
        return std::unexpected(ReadError::invalid_type(value, "a string"));
    }
    std::string_view text = value.text();
    if (text.empty()) {
        return std::unexpected(ReadError::custom("cannot parse integer from empty string", value));
    }
    bool negative = false;
    if (text.front() == '+' || (allow_minus && text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::unexpected(ReadError::custom("invalid digit found in string", value));
    }
    return std::pair {negative, text};
}

} // namespace

std::expected<std::uint64_t, ReadError> parse_unsigned_text(JsonValue value, std::uint64_t max)
{
    auto split = split_decimal(value, false);
    if (!split) {
        return std::unexpected(std::move(split.error()));
    }
    const std::string_view digits = split->second;
    std::uint64_t result = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), result);
    // The digits have already been checked, so from_chars can only fail here by overflow.
    // "18446744073709551616" is reported as too large, while leading zeros such as "007" give 7.
    if (ec != std::errc() || result > max) {
        return std::unexpected(ReadError::custom("number too large to fit in target type", value));
    }
    return result;
}

std::expected<std::int64_t, ReadError> parse_signed_text(JsonValue value, std::int64_t min, std::int64_t max)
{
    auto split = split_decimal(value, true);
    if (!split) {
        return std::unexpected(std::move(split.error()));
    }
    const auto [negative, digits] = *split;
    std::uint64_t magnitude = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    // The negative limit is |min|, computed as -(min+1)+1 so that -min is never formed in the
    // signed type. For i8 that is 127+1=128, and for i64 it is 2^63 held in uint64.
    const auto limit
        = negative ? static_cast<std::uint64_t>(-(min + 1)) + 1 : static_cast<std::uint64_t>(max);
    if (ec != std::errc() || magnitude > limit) {
        return std::unexpected(ReadError::custom(
            negative ? "number too small to fit in target type" : "number too large to fit in target type",
            value));
    }
    if (negative) {
        // Negating magnitude-1 and then subtracting 1 reaches the minimum without overflow: a
        // magnitude of 128 for i8 gives -127-1=-128. A text of "-0" gives 0.
        return magnitude == 0 ? 0 : -static_cast<std::int64_t>(magnitude - 1) - 1;
    }
    return static_cast<std::int64_t>(magnitude);
}

} // namespace detail

} // namespace skimmer::client::response
