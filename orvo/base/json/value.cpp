/*
 * Implements the out-of-line parts of json::Value: numeric reading across the three number kinds,
 * member lookup and appending, compact serialization and structural equality. dump_to recurses
 * through arrays and objects, writing strings through write_string and finite floats through
 * write_float. Objects are written and compared in their stored member order, with repeated names
 * kept.
 */
#include "orvo/base/json/value.hpp"

#include "orvo/base/float_text.hpp"
#include "orvo/base/json/string_literal.hpp"

#include <fmt/format.h>

#include <cmath>

namespace orvo::json {

// Integers above 2^53 in magnitude may round when converted to double; every non-number type gives
// 0.0.
double Value::as_float() const
{
    switch (type_) {
    case Type::Float:
        return float_;
    case Type::Int:
        return static_cast<double>(int_);
    case Type::UInt:
        return static_cast<double>(uint_);
    default:
        return 0.0;
    }
}

// Linear scan in stored order, so with a repeated name the first one wins: for {"b":1,...,"b":"x"}
// this returns the 1.
const Value* Value::find(std::string_view name) const
{
    for (auto const& member : members_)
        if (member.name == name)
            return &member.value;
    return nullptr;
}

// Appends whatever type_ is, but dump_to writes items_ only for Array. The returned reference
// lives only until items_ next reallocates.
Value& Value::push_back(Value value)
{
    items_.push_back(std::move(value));
    return items_.back();
}

Value& Value::push_member(std::string name, Value value)
{
    members_.push_back(Member {std::move(name), std::move(value)});
    return members_.back().value;
}

std::string Value::dump() const
{
    std::string out;
    dump_to(out);
    return out;
}

void Value::dump_to(std::string& out) const
{
    switch (type_) {
    case Type::Null:
        out.append("null");
        return;
    case Type::Bool:
        out.append(bool_ ? "true" : "false");
        return;
    case Type::Int:
        fmt::format_to(std::back_inserter(out), "{}", int_);
        return;
    case Type::UInt:
        fmt::format_to(std::back_inserter(out), "{}", uint_);
        return;
    // JSON cannot spell NaN or the infinities, so they are written as null and read back as null,
    // not as a float.
    case Type::Float:
        if (std::isfinite(float_))
            write_float(out, float_, FloatStyle::Json);
        else
            out.append("null");
        return;
    case Type::String:
        write_string(out, string_);
        return;
    case Type::Array: {
        out.push_back('[');
        bool first = true;
        for (auto const& item : items_) {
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
        for (auto const& member : members_) {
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

// line_ and column_ are not compared, so a parsed tree equals a built one with the same content.
bool operator==(const Value& a, const Value& b)
{
    if (a.type_ != b.type_)
        return false;
    switch (a.type_) {
    case Value::Type::Null:
        return true;
    case Value::Type::Bool:
        return a.bool_ == b.bool_;
    // The int64 constructor stores non-negative numbers as UInt, so Value(std::int64_t{5}) and
    // Value(std::uint64_t{5}) have the same type and compare equal.
    case Value::Type::Int:
        return a.int_ == b.int_;
    case Value::Type::UInt:
        return a.uint_ == b.uint_;
    // Plain double comparison: NaN never equals itself, and 0.0 equals -0.0.
    case Value::Type::Float:
        return a.float_ == b.float_;
    case Value::Type::String:
        return a.string_ == b.string_;
    case Value::Type::Array:
        return a.items_ == b.items_;
    case Value::Type::Object:
        // Order matters: two objects with the same members in a different order are unequal.
        if (a.members_.size() != b.members_.size())
            return false;
        for (std::size_t i = 0; i < a.members_.size(); ++i)
            if (a.members_[i].name != b.members_[i].name || !(a.members_[i].value == b.members_[i].value))
                return false;
        return true;
    }
    return false;
}

} // namespace orvo::json
