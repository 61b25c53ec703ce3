#include "orvo/base/json/writer.hpp"

#include "orvo/base/float_text.hpp"

#include <fmt/format.h>

#include <cassert>
#include <cmath>

namespace orvo::json {

void Writer::before_value()
{
    if (m_after_key) {
        m_after_key = false;
        return;
    }
    if (!m_has_element.empty()) {
        if (m_has_element.back())
            m_out.push_back(',');
        m_has_element.back() = true;
    }
}

Writer& Writer::begin_object()
{
    before_value();
    m_out.push_back('{');
    m_has_element.push_back(false);
    return *this;
}

Writer& Writer::end_object()
{
    assert(!m_has_element.empty());
    m_has_element.pop_back();
    m_out.push_back('}');
    return *this;
}

Writer& Writer::begin_array()
{
    before_value();
    m_out.push_back('[');
    m_has_element.push_back(false);
    return *this;
}

Writer& Writer::end_array()
{
    assert(!m_has_element.empty());
    m_has_element.pop_back();
    m_out.push_back(']');
    return *this;
}

Writer& Writer::key(std::string_view name)
{
    before_value();
    write_string(m_out, name);
    m_out.push_back(':');
    m_after_key = true;
    return *this;
}

Writer& Writer::null()
{
    before_value();
    m_out.append("null");
    return *this;
}

Writer& Writer::value(std::string_view text)
{
    before_value();
    write_string(m_out, text);
    return *this;
}

Writer& Writer::value(bool flag)
{
    before_value();
    m_out.append(flag ? "true" : "false");
    return *this;
}

Writer& Writer::value(std::int64_t number)
{
    before_value();
    fmt::format_to(std::back_inserter(m_out), "{}", number);
    return *this;
}

Writer& Writer::value(std::uint64_t number)
{
    before_value();
    fmt::format_to(std::back_inserter(m_out), "{}", number);
    return *this;
}

Writer& Writer::value(double number)
{
    before_value();
    // JSON has no spelling for NaN or the infinities; they are written as null.
    if (std::isfinite(number))
        write_float(m_out, number, FloatStyle::Json);
    else
        m_out.append("null");
    return *this;
}

Writer& Writer::value(const Value& tree)
{
    before_value();
    tree.dump_to(m_out);
    return *this;
}

} // namespace orvo::json
