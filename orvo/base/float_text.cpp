/*
 * Spells a double as text by taking the shortest round-trip digits from std::to_chars, splitting
 * them into a bare digit string and a decimal exponent, and passing both to one of two writers,
 * exponent form or plain decimal. The style only chooses which writer runs.
 */
#include "orvo/base/float_text.hpp"

#include <fmt/format.h>

#include <charconv>
#include <cmath>

namespace orvo {

namespace {

void write_exponent_form(std::string& out, const std::string& digits, int exponent)
{
    out.push_back(digits[0]);
    if (digits.size() > 1) {
        out.push_back('.');
        out.append(digits, 1);
    }
    fmt::format_to(std::back_inserter(out), "e{}", exponent);
}

// `point` is the number of digits before the decimal point (may be zero or negative).
void write_decimal_form(std::string& out, const std::string& digits, int point)
{
    // 0.00015 has digits 15 and point -3, so it becomes "0.", three zeros and "15".
    if (point <= 0) {
        out.append("0.");
        out.append(static_cast<std::size_t>(-point), '0');
        out.append(digits);
    } else if (static_cast<std::size_t>(point) >= digits.size()) {
        out.append(digits);
        out.append(static_cast<std::size_t>(point) - digits.size(), '0');
        out.append(".0");
    } else {
        out.append(digits, 0, static_cast<std::size_t>(point));
        out.push_back('.');
        out.append(digits, static_cast<std::size_t>(point));
    }
}

} // namespace

void write_float(std::string& out, double value, FloatStyle style)
{
    if (std::isnan(value)) {
        out.append("NaN");
        return;
    }
    if (std::isinf(value)) {
        out.append(value < 0 ? "-inf" : "inf");
        return;
    }
    // The shortest round-trip digits in scientific form: "-d.ddde±x".
    char buffer[64];
    auto const result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    std::string_view const scientific(buffer, static_cast<std::size_t>(result.ptr - buffer));
    std::size_t const e_pos = scientific.find('e');
    int exponent = 0;
    std::string_view exponent_text = scientific.substr(e_pos + 1);
    // from_chars does not accept a leading plus sign, so it is dropped before the exponent is
    // read.
    if (exponent_text.starts_with('+'))
        exponent_text.remove_prefix(1);
    std::from_chars(exponent_text.data(), exponent_text.data() + exponent_text.size(), exponent);

    std::string digits;
    // Only the digits are kept; the sign comes from signbit instead, which also gives "-0.0" for
    // negative zero.
    for (char const c : scientific.substr(0, e_pos))
        if (c >= '0' && c <= '9')
            digits.push_back(c);
    if (std::signbit(value))
        out.push_back('-');

    double const magnitude = std::fabs(value);
    // 1234.5 reads as 1.2345e+03: digits 12345, exponent 3, point 4, giving "1234.5".
    int const point = exponent + 1;
    switch (style) {
    case FloatStyle::Debug:
        if (magnitude != 0.0 && (magnitude < 1e-4 || magnitude >= 1e16))
            write_exponent_form(out, digits, exponent);
        else
            write_decimal_form(out, digits, point);
        return;
    case FloatStyle::Decimal:
        write_decimal_form(out, digits, point);
        return;
    case FloatStyle::Json:
        // 1e-5 has point -4 and prints as 0.00001, while 1e-6 has point -5 and takes exponent
        // form.
        if (magnitude == 0.0 || (point > -5 && point <= 21))
            write_decimal_form(out, digits, point);
        else
            write_exponent_form(out, digits, exponent);
        return;
    }
}

} // namespace orvo
