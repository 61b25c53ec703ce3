#pragma once

#include <concepts>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Structural diagnostic text: quoted and escaped texts, None/Some(..), `Name { field: value }`
// records, `[a, b]` lists and floats that always show a fraction ("1.0").
//
// A type takes part by declaring `void debug_fmt(std::string& out, const T&)` in its own
// namespace; `debug_string` and the builders find it by argument-dependent lookup.
namespace orvo::debug {

void debug_fmt(std::string& out, std::string_view text);
void debug_fmt(std::string& out, const std::string& text);
void debug_fmt(std::string& out, const char* text);
void debug_fmt(std::string& out, bool value);
void debug_fmt(std::string& out, double value);
void debug_fmt(std::string& out, std::int64_t value);
void debug_fmt(std::string& out, std::uint64_t value);

template<std::integral T>
requires(!std::same_as<T, bool> && !std::same_as<T, char> && !std::same_as<T, std::int64_t> && !std::same_as<T, std::uint64_t>) void debug_fmt(
    std::string& out, T value)
{
    if constexpr (std::is_signed_v<T>)
        debug_fmt(out, static_cast<std::int64_t>(value));
    else
        debug_fmt(out, static_cast<std::uint64_t>(value));
}

template<class T> void debug_fmt(std::string& out, const std::optional<T>& value);
template<class T> void debug_fmt(std::string& out, const std::vector<T>& values);
template<class K, class V> void debug_fmt(std::string& out, const std::map<K, V>& values);

// Appends the diagnostic form of any supported value.
template<class T> void write(std::string& out, const T& value)
{
    using orvo::debug::debug_fmt;
    debug_fmt(out, value);
}

template<class T> [[nodiscard]] std::string debug_string(const T& value)
{
    std::string out;
    write(out, value);
    return out;
}

// Writes `Name { a: 1, b: "x" }`, or `Name` alone when no field is added.
class Struct {
public:
    Struct(std::string& out, std::string_view name)
        : out_(out)
    {
        out_.append(name);
    }

    template<class T> Struct& field(std::string_view name, const T& value)
    {
        out_.append(has_fields_ ? ", " : " { ");
        has_fields_ = true;
        out_.append(name);
        out_.append(": ");
        write(out_, value);
        return *this;
    }

    void finish()
    {
        if (has_fields_)
            out_.append(" }");
        has_fields_ = false;
    }

private:
    std::string& out_;
    bool has_fields_ = false;
};

// Writes `Name(a, b)`, or `Name` alone when no value is added.
class Tuple {
public:
    Tuple(std::string& out, std::string_view name)
        : out_(out)
    {
        out_.append(name);
    }

    template<class T> Tuple& field(const T& value)
    {
        out_.append(has_fields_ ? ", " : "(");
        has_fields_ = true;
        write(out_, value);
        return *this;
    }

    void finish()
    {
        if (has_fields_)
            out_.push_back(')');
        has_fields_ = false;
    }

private:
    std::string& out_;
    bool has_fields_ = false;
};

// Appends the text in double quotes with escapes; ill-formed bytes show as U+FFFD.
void write_quoted(std::string& out, std::string_view text);

template<class T> void debug_fmt(std::string& out, const std::optional<T>& value)
{
    if (!value) {
        out.append("None");
        return;
    }
    out.append("Some(");
    write(out, *value);
    out.push_back(')');
}

template<class T> void debug_fmt(std::string& out, const std::vector<T>& values)
{
    out.push_back('[');
    bool first = true;
    for (auto const& value : values) {
        if (!first)
            out.append(", ");
        first = false;
        write(out, value);
    }
    out.push_back(']');
}

template<class K, class V> void debug_fmt(std::string& out, const std::map<K, V>& values)
{
    out.push_back('{');
    bool first = true;
    for (auto const& [key, value] : values) {
        if (!first)
            out.append(", ");
        first = false;
        write(out, key);
        out.append(": ");
        write(out, value);
    }
    out.push_back('}');
}

} // namespace orvo::debug
