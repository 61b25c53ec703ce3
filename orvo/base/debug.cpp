/*
 * Implements the debug_fmt overloads for texts, booleans, floats and 64-bit integers, which the
 * header's templates and builders reach through write. All three text overloads share
 * write_quoted, floats go through write_float in its Debug style, and integers print in plain
 * decimal.
 */
#include "orvo/base/debug.hpp"

#include "orvo/base/float_text.hpp"
#include "orvo/base/utf8.hpp"

#include <fmt/format.h>
#include <glib.h>

namespace orvo::debug {

void write_quoted(std::string& out, std::string_view text)
{
    out.push_back('"');
    std::size_t pos = 0;
    while (pos < text.size()) {
        // Decoding starts at pos, and first is taken before pos moves, so only the opening code
        // point counts as leading.
        utf8::Decoded const step = utf8::decode(text, pos);
        bool const first = pos == 0;
        pos += step.length;
        // A replacement character is printable, so an ill-formed run comes out as U+FFFD rather
        // than as an escape.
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
    write_float(out, value, FloatStyle::Debug);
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
