#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvo::json {

struct Member;

// A JSON value whose objects keep their members in order, repeated names included, so that
// readers can refuse duplicates. Values read from text remember where they ended.
class Value {
public:
    enum class Type : std::uint8_t { Null, Bool, Int, UInt, Float, String, Array, Object };

    // Defined below, once `Member` is complete: a constructor that can throw needs the
    // destructor of every member, `std::vector<Member>` included.
    Value();
    explicit Value(bool value);
    explicit Value(std::int64_t value);
    explicit Value(std::uint64_t value);
    explicit Value(double value);
    explicit Value(std::string value);
    explicit Value(std::string_view value);
    explicit Value(const char* value);

    [[nodiscard]] static Value array();
    [[nodiscard]] static Value object();

    [[nodiscard]] Type type() const { return m_type; }
    [[nodiscard]] bool is_null() const { return m_type == Type::Null; }
    [[nodiscard]] bool is_bool() const { return m_type == Type::Bool; }
    [[nodiscard]] bool is_number() const
    {
        return m_type == Type::Int || m_type == Type::UInt || m_type == Type::Float;
    }
    [[nodiscard]] bool is_string() const { return m_type == Type::String; }
    [[nodiscard]] bool is_array() const { return m_type == Type::Array; }
    [[nodiscard]] bool is_object() const { return m_type == Type::Object; }

    // Accessors for the matching type; other types give false, 0 or empty.
    [[nodiscard]] bool as_bool() const { return m_bool; }
    [[nodiscard]] std::int64_t as_int() const { return m_int; }
    [[nodiscard]] std::uint64_t as_uint() const { return m_uint; }
    [[nodiscard]] double as_float() const;
    [[nodiscard]] const std::string& as_string() const { return m_string; }
    [[nodiscard]] const std::vector<Value>& items() const { return m_items; }
    [[nodiscard]] const std::vector<Member>& members() const { return m_members; }
    [[nodiscard]] std::vector<Value>& items() { return m_items; }
    [[nodiscard]] std::vector<Member>& members() { return m_members; }

    // The first member with this name, or nullptr.
    [[nodiscard]] const Value* find(std::string_view name) const;

    // Appends an array element or an object member (kept in the order given).
    Value& push_back(Value value);
    Value& push_member(std::string name, Value value);

    // Compact JSON text; texts with ill-formed UTF-8 are written with U+FFFD in their place.
    [[nodiscard]] std::string dump() const;
    void dump_to(std::string& out) const;

    // Where the value ended in the text it was read from (1-based; 0 for built values).
    [[nodiscard]] std::size_t line() const { return m_line; }
    [[nodiscard]] std::size_t column() const { return m_column; }
    void set_position(std::size_t line, std::size_t column)
    {
        m_line = line;
        m_column = column;
    }

    friend bool operator==(const Value& a, const Value& b);

private:
    explicit Value(Type type);

    Type m_type = Type::Null;
    bool m_bool = false;
    std::int64_t m_int = 0;
    std::uint64_t m_uint = 0;
    double m_float = 0.0;
    std::string m_string;
    std::vector<Value> m_items;
    std::vector<Member> m_members;
    std::size_t m_line = 0;
    std::size_t m_column = 0;
};

struct Member {
    std::string name;
    Value value;
};

inline Value::Value() = default;

inline Value::Value(Type type)
    : m_type(type)
{ }

inline Value::Value(bool value)
    : m_type(Type::Bool)
    , m_bool(value)
{ }

inline Value::Value(std::int64_t value)
    : m_type(value < 0 ? Type::Int : Type::UInt)
    , m_int(value)
    , m_uint(static_cast<std::uint64_t>(value))
{ }

inline Value::Value(std::uint64_t value)
    : m_type(Type::UInt)
    , m_int(static_cast<std::int64_t>(value))
    , m_uint(value)
{ }

inline Value::Value(double value)
    : m_type(Type::Float)
    , m_float(value)
{ }

inline Value::Value(std::string value)
    : m_type(Type::String)
    , m_string(std::move(value))
{ }

inline Value::Value(std::string_view value)
    : Value(std::string(value))
{ }

inline Value::Value(const char* value)
    : Value(std::string(value))
{ }

inline Value Value::array()
{
    return Value(Type::Array);
}

inline Value Value::object()
{
    return Value(Type::Object);
}

} // namespace orvo::json
