#include "orvo/base/json/value.hpp"

#include "orvo/base/float_text.hpp"
#include "orvo/base/json/string_literal.hpp"

#include <fmt/format.h>

#include <cmath>

namespace orvo::json {

double Value::as_float() const
{
    switch (m_type) {
    case Type::Float:
        return m_float;
    case Type::Int:
        return static_cast<double>(m_int);
    case Type::UInt:
        return static_cast<double>(m_uint);
    default:
        return 0.0;
    }
}

const Value* Value::find(std::string_view name) const
{
    for (auto const& member : m_members)
        if (member.name == name)
            return &member.value;
    return nullptr;
}

Value& Value::push_back(Value value)
{
    m_items.push_back(std::move(value));
    return m_items.back();
}

Value& Value::push_member(std::string name, Value value)
{
    m_members.push_back(Member {std::move(name), std::move(value)});
    return m_members.back().value;
}

std::string Value::dump() const
{
    std::string out;
    dump_to(out);
    return out;
}

void Value::dump_to(std::string& out) const
{
    switch (m_type) {
    case Type::Null:
        out.append("null");
        return;
    case Type::Bool:
        out.append(m_bool ? "true" : "false");
        return;
    case Type::Int:
        fmt::format_to(std::back_inserter(out), "{}", m_int);
        return;
    case Type::UInt:
        fmt::format_to(std::back_inserter(out), "{}", m_uint);
        return;
    case Type::Float:
        if (std::isfinite(m_float))
            write_float(out, m_float, FloatStyle::Json);
        else
            out.append("null");
        return;
    case Type::String:
        write_string(out, m_string);
        return;
    case Type::Array: {
        out.push_back('[');
        bool first = true;
        for (auto const& item : m_items) {
            if (!first)
                out.push_back(',');
            first = false;
            item.dump_to(out);
        }
        out.push_back(']');
        return;
    }
    case Type::Object: {
        out.push_back('{');
        bool first = true;
        for (auto const& member : m_members) {
            if (!first)
                out.push_back(',');
            first = false;
            write_string(out, member.name);
            out.push_back(':');
            member.value.dump_to(out);
        }
        out.push_back('}');
        return;
    }
    }
}

bool operator==(const Value& a, const Value& b)
{
    if (a.m_type != b.m_type)
        return false;
    switch (a.m_type) {
    case Value::Type::Null:
        return true;
    case Value::Type::Bool:
        return a.m_bool == b.m_bool;
    case Value::Type::Int:
        return a.m_int == b.m_int;
    case Value::Type::UInt:
        return a.m_uint == b.m_uint;
    case Value::Type::Float:
        return a.m_float == b.m_float;
    case Value::Type::String:
        return a.m_string == b.m_string;
    case Value::Type::Array:
        return a.m_items == b.m_items;
    case Value::Type::Object:
        if (a.m_members.size() != b.m_members.size())
            return false;
        for (std::size_t i = 0; i < a.m_members.size(); ++i)
            if (a.m_members[i].name != b.m_members[i].name || !(a.m_members[i].value == b.m_members[i].value))
                return false;
        return true;
    }
    return false;
}

} // namespace orvo::json
