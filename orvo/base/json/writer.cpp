#include "orvo/base/json/writer.hpp"

#include "orvo/base/float_text.hpp"
#include "orvo/base/utf8.hpp"

#include <fmt/format.h>

#include <cassert>
#include <cmath>

namespace orvo::json {

void write_string(std::string& out, std::string_view text)
{
    static constexpr char hex[] = "0123456789abcdef";
    out.push_back('"');
    std::size_t pos = 0;
    while (pos < text.size()) {
        auto const byte = static_cast<unsigned char>(text[pos]);
        if (byte >= 0x80U) {
            utf8::Decoded const step = utf8::decode(text, pos);
            if (step.valid)
                out.append(text.substr(pos, step.length));
            else
                utf8::append(out, utf8::replacement_character);
            pos += step.length;
            continue;
        }
        ++pos;
        switch (byte) {
        case '"':
            out.append("\\\"");
            break;
        case '\\':
            out.append("\\\\");
            break;
        case '\b':
            out.append("\\b");
            break;
        case '\f':
            out.append("\\f");
            break;
        case '\n':
            out.append("\\n");
            break;
        case '\r':
            out.append("\\r");
            break;
        case '\t':
            out.append("\\t");
            break;
        default:
            if (byte < 0x20U) {
                out.append("\\u00");
                out.push_back(hex[byte >> 4U]);
                out.push_back(hex[byte & 0xFU]);
            } else {
                out.push_back(static_cast<char>(byte));
            }
        }
    }
    out.push_back('"');
}

void Writer::before_value()
{
    if (after_key_) {
        after_key_ = false;
        return;
    }
    if (!has_element_.empty()) {
        if (has_element_.back())
            out_.push_back(',');
        has_element_.back() = true;
    }
}

Writer& Writer::begin_object()
{
    before_value();
    out_.push_back('{');
    has_element_.push_back(false);
    return *this;
}

Writer& Writer::end_object()
{
    assert(!has_element_.empty());
    has_element_.pop_back();
    out_.push_back('}');
    return *this;
}

Writer& Writer::begin_array()
{
    before_value();
    out_.push_back('[');
    has_element_.push_back(false);
    return *this;
}

Writer& Writer::end_array()
{
    assert(!has_element_.empty());
    has_element_.pop_back();
    out_.push_back(']');
    return *this;
}

Writer& Writer::key(std::string_view name)
{
    before_value();
    write_string(out_, name);
    out_.push_back(':');
    after_key_ = true;
    return *this;
}

Writer& Writer::null()
{
    before_value();
    out_.append("null");
    return *this;
}

Writer& Writer::value(std::string_view text)
{
    before_value();
    write_string(out_, text);
    return *this;
}

Writer& Writer::value(bool flag)
{
    before_value();
    out_.append(flag ? "true" : "false");
    return *this;
}

Writer& Writer::value(std::int64_t number)
{
    before_value();
    fmt::format_to(std::back_inserter(out_), "{}", number);
    return *this;
}

Writer& Writer::value(std::uint64_t number)
{
    before_value();
    fmt::format_to(std::back_inserter(out_), "{}", number);
    return *this;
}

Writer& Writer::value(double number)
{
    before_value();
    // JSON has no spelling for NaN or the infinities; they are written as null.
    if (std::isfinite(number))
        write_float(out_, number, FloatStyle::Json);
    else
        out_.append("null");
    return *this;
}

Writer& Writer::value(const Value& tree)
{
    before_value();
    tree.dump_to(out_);
    return *this;
}

} // namespace orvo::json
