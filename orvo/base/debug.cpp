#include "orvo/base/debug.hpp"

#include "orvo/base/utf8.hpp"

#include <fmt/format.h>
#include <glib.h>

#include <charconv>
#include <cmath>

namespace orvo::debug {

void write_quoted(std::string& out, std::string_view text)
{
    out.push_back('"');
    std::size_t pos = 0;
    while (pos < text.size()) {
        utf8::Decoded const step = utf8::decode(text, pos);
        bool const first = pos == 0;
        pos += step.length;
        char32_t const c = step.valid ? step.code_point : utf8::replacement_character;
        switch (c) {
        case U'"':
            out.append("\\\"");
            continue;
        case U'\\':
            out.append("\\\\");
            continue;
        case U'\n':
            out.append("\\n");
            continue;
        case U'\r':
            out.append("\\r");
            continue;
        case U'\t':
            out.append("\\t");
            continue;
        case U'\0':
            out.append("\\0");
            continue;
        default:
            break;
        }
        auto const uc = static_cast<gunichar>(c);
        // A combining mark would attach to the opening quote, so a leading one is escaped too.
        if (!g_unichar_isprint(uc) || (first && g_unichar_ismark(uc)))
            fmt::format_to(std::back_inserter(out), "\\u{{{:x}}}", static_cast<std::uint32_t>(c));
        else
            utf8::append(out, c);
    }
    out.push_back('"');
}

void write_float(std::string& out, double value)
{
    if (std::isnan(value)) {
        out.append("NaN");
        return;
    }
    if (std::isinf(value)) {
        out.append(value < 0 ? "-inf" : "inf");
        return;
    }
    // The shortest digits that read back as the same value, in scientific form: "d.ddde±x".
    char buffer[64];
    auto const result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    std::string_view const scientific(buffer, static_cast<std::size_t>(result.ptr - buffer));
    std::size_t const e_pos = scientific.find('e');
    std::string_view mantissa = scientific.substr(0, e_pos);
    int exponent = 0;
    std::from_chars(scientific.data() + e_pos + 1 + (scientific[e_pos + 1] == '+' ? 1 : 0),
        scientific.data() + scientific.size(), exponent);

    bool const negative = mantissa.starts_with('-');
    if (negative)
        mantissa.remove_prefix(1);
    std::string digits;
    for (char const c : mantissa)
        if (c != '.')
            digits.push_back(c);

    if (negative)
        out.push_back('-');
    double const magnitude = std::fabs(value);
    if (magnitude != 0.0 && (magnitude < 1e-4 || magnitude >= 1e16)) {
        out.push_back(digits[0]);
        if (digits.size() > 1) {
            out.push_back('.');
            out.append(digits, 1);
        }
        fmt::format_to(std::back_inserter(out), "e{}", exponent);
        return;
    }
    // Plain decimal with at least one digit after the point.
    int const point = exponent + 1; // digits before the decimal point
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

void debug_fmt(std::string& out, std::string_view text)
{
    write_quoted(out, text);
}
void debug_fmt(std::string& out, const std::string& text)
{
    write_quoted(out, text);
}
void debug_fmt(std::string& out, const char* text)
{
    write_quoted(out, text);
}
void debug_fmt(std::string& out, bool value)
{
    out.append(value ? "true" : "false");
}
void debug_fmt(std::string& out, double value)
{
    write_float(out, value);
}

void debug_fmt(std::string& out, std::int64_t value)
{
    fmt::format_to(std::back_inserter(out), "{}", value);
}
void debug_fmt(std::string& out, std::uint64_t value)
{
    fmt::format_to(std::back_inserter(out), "{}", value);
}

} // namespace orvo::debug
