#pragma once

#include "orvo/automerge/model/types.hpp"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace orvo::automerge {

struct Null {
    auto operator<=>(const Null&) const = default;
};
struct Bytes {
    std::vector<uint8_t> data;
    auto operator<=>(const Bytes&) const = default;
};
// Milliseconds since the Unix epoch.
struct Timestamp {
    int64_t millis = 0;
    auto operator<=>(const Timestamp&) const = default;
};
// A counter's current value: its initial value plus every increment applied to it.
struct Counter {
    int64_t value = 0;
    auto operator<=>(const Counter&) const = default;
};
// A value of a type this implementation does not know, kept so that it survives a save.
struct UnknownScalar {
    uint8_t type_code = 0;
    std::vector<uint8_t> bytes;
    auto operator<=>(const UnknownScalar&) const = default;
};

using ScalarValue = std::variant<Null, bool, int64_t, uint64_t, double, std::string, Bytes, Timestamp,
    Counter, UnknownScalar>;

// A reference to a nested object held under a key or at an index.
struct ObjectRef {
    ObjType type = ObjType::Map;
    ObjId id;
    auto operator<=>(const ObjectRef&) const = default;
};

// What a key or list index holds: a scalar or a nested object.
struct Value {
    std::variant<ScalarValue, ObjectRef> content;

    [[nodiscard]] bool is_object() const { return std::holds_alternative<ObjectRef>(content); }
    [[nodiscard]] bool is_scalar() const { return !is_object(); }
    // Precondition: is_object().
    [[nodiscard]] const ObjectRef& object() const { return std::get<ObjectRef>(content); }
    // Precondition: is_scalar().
    [[nodiscard]] const ScalarValue& scalar() const { return std::get<ScalarValue>(content); }
    [[nodiscard]] bool is_map() const { return is_object() && object().type == ObjType::Map; }
    [[nodiscard]] bool is_list() const { return is_object() && object().type == ObjType::List; }
    [[nodiscard]] bool is_text() const { return is_object() && object().type == ObjType::Text; }
    // The boolean held, or nullptr for any other value.
    [[nodiscard]] const bool* as_bool() const;
    // The string held, or nullptr for any other value.
    [[nodiscard]] const std::string* as_string() const;

    bool operator==(const Value&) const = default;
};

} // namespace orvo::automerge
