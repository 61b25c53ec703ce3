#pragma once

#include "orvo/base/json/string_literal.hpp"
#include "orvo/base/json/value.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvo::json {

// Writes compact JSON text with members in the order they are given. Misuse (a value where a
// key is expected) is the caller's bug and is not checked beyond debug assertions.
class Writer {
public:
    Writer& begin_object();
    Writer& end_object();
    Writer& begin_array();
    Writer& end_array();
    Writer& key(std::string_view name);

    Writer& null();
    Writer& value(std::string_view text);
    Writer& value(const std::string& text) { return value(std::string_view(text)); }
    Writer& value(const char* text) { return value(std::string_view(text)); }
    Writer& value(bool flag);
    Writer& value(std::int64_t number);
    Writer& value(std::uint64_t number);
    Writer& value(std::int32_t number) { return value(static_cast<std::int64_t>(number)); }
    Writer& value(std::uint32_t number) { return value(static_cast<std::uint64_t>(number)); }
    Writer& value(double number);
    Writer& value(const Value& tree);

    template<class T> Writer& member(std::string_view name, const T& v)
    {
        key(name);
        return value(v);
    }

    [[nodiscard]] const std::string& text() const { return out_; }
    [[nodiscard]] std::string take() { return std::move(out_); }

private:
    void before_value();

    std::string out_;
    // One entry per open container: whether it already holds an element.
    std::vector<bool> has_element_;
    bool after_key_ = false;
};

} // namespace orvo::json
