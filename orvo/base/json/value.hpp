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

    [[nodiscard]] Type type() const { return type_; }
    [[nodiscard]] bool is_null() const { return type_ == Type::Null; }
    [[nodiscard]] bool is_bool() const { return type_ == Type::Bool; }
    [[nodiscard]] bool is_number() const
    {
        return type_ == Type::Int || type_ == Type::UInt || type_ == Type::Float;
    }
    [[nodiscard]] bool is_string() const { return type_ == Type::String; }
    [[nodiscard]] bool is_array() const { return type_ == Type::Array; }
    [[nodiscard]] bool is_object() const { return type_ == Type::Object; }

    // Accessors for the matching type; other types give false, 0 or empty.
    [[nodiscard]] bool as_bool() const { return bool_; }
    [[nodiscard]] std::int64_t as_int() const { return int_; }
    [[nodiscard]] std::uint64_t as_uint() const { return uint_; }
    [[nodiscard]] double as_float() const;
    [[nodiscard]] const std::string& as_string() const { return string_; }
    [[nodiscard]] const std::vector<Value>& items() const { return items_; }
    [[nodiscard]] const std::vector<Member>& members() const { return members_; }
    [[nodiscard]] std::string& as_string() { return string_; }
    [[nodiscard]] std::vector<Value>& items() { return items_; }
    [[nodiscard]] std::vector<Member>& members() { return members_; }

    // The first member with this name, or nullptr.
    [[nodiscard]] const Value* find(std::string_view name) const;

    // Appends an array element or an object member (kept in the order given).
    Value& push_back(Value value);
    Value& push_member(std::string name, Value value);

    // Compact JSON text; texts with ill-formed UTF-8 are written with U+FFFD in their place.
    [[nodiscard]] std::string dump() const;
    void dump_to(std::string& out) const;

    // Where the value ended in the text it was read from (1-based; 0 for built values).
    [[nodiscard]] std::size_t line() const { return line_; }
    [[nodiscard]] std::size_t column() const { return column_; }
    void set_position(std::size_t line, std::size_t column)
    {
        line_ = line;
        column_ = column;
    }

    friend bool operator==(const Value& a, const Value& b);

private:
    explicit Value(Type type);

    Type type_ = Type::Null;
    bool bool_ = false;
    std::int64_t int_ = 0;
    std::uint64_t uint_ = 0;
    double float_ = 0.0;
    std::string string_;
    std::vector<Value> items_;
    std::vector<Member> members_;
    std::size_t line_ = 0;
    std::size_t column_ = 0;
};

struct Member {
    std::string name;
    Value value;
};

inline Value::Value() = default;

inline Value::Value(Type type)
    : type_(type)
{ }

inline Value::Value(bool value)
    : type_(Type::Bool)
    , bool_(value)
{ }

inline Value::Value(std::int64_t value)
    : type_(value < 0 ? Type::Int : Type::UInt)
    , int_(value)
    , uint_(static_cast<std::uint64_t>(value))
{ }

inline Value::Value(std::uint64_t value)
    : type_(Type::UInt)
    , int_(static_cast<std::int64_t>(value))
    , uint_(value)
{ }

inline Value::Value(double value)
    : type_(Type::Float)
    , float_(value)
{ }

inline Value::Value(std::string value)
    : type_(Type::String)
    , string_(std::move(value))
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
