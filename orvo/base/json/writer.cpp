/*
 * Streams JSON text straight into out_ without building a tree. has_element_ holds one flag per
 * open container, and every container opening, key and value first passes through before_value,
 * which writes the separating comma. key() sets after_key_ so that the following value skips that
 * step, making a key and its value one element of the object.
 */
#include "orvo/base/json/writer.hpp"

#include "orvo/base/float_text.hpp"

#include <fmt/format.h>

#include <cassert>
#include <cmath>

namespace orvo::json {

// Trace for begin_object, key a, value 1, key b: key a finds false and sets true, value 1 finds
// after_key_ and only clears it, and key b finds true and writes the comma.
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
    // Both end calls pop the same stack, so the closing bracket written comes from which call is
    // made, not from the container that was opened.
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

// The whole tree counts as one element of the enclosing container, so a comma goes before it only.
Writer& Writer::value(const Value& tree)
{
    before_value();
    tree.dump_to(out_);
    return *this;
}

} // namespace orvo::json
