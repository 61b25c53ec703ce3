#pragma once

#include "skimmer/client/response/reader/json_node.hpp"

#include <cstddef>
#include <string>
#include <string_view>

namespace skimmer::client::response {

struct JsonMember;

// A read-only view of one value inside a `JsonDocument`. It is a single pointer, cheap to
// copy, and valid as long as the document that produced it.
class JsonValue {
public:
    explicit JsonValue(const JsonNode* node)
        : node_(node)
    { }

    [[nodiscard]] JsonKind kind() const { return node_->kind; }
    [[nodiscard]] bool is_null() const { return node_->kind == JsonKind::null; }
    [[nodiscard]] bool is_bool() const { return node_->kind == JsonKind::boolean; }
    [[nodiscard]] bool is_number() const { return node_->kind == JsonKind::number; }
    [[nodiscard]] bool is_string() const { return node_->kind == JsonKind::string; }
    [[nodiscard]] bool is_array() const { return node_->kind == JsonKind::array; }
    [[nodiscard]] bool is_object() const { return node_->kind == JsonKind::object; }

    // True for a boolean that is true; false for everything else.
    [[nodiscard]] bool as_bool() const { return (node_->flags & JsonNode::true_flag) != 0; }
    // The decoded bytes of a string, or the text of a number as received.
    [[nodiscard]] std::string_view text() const { return {node_->text, node_->length}; }
    [[nodiscard]] bool is_integer() const { return (node_->flags & JsonNode::integer_flag) != 0; }
    [[nodiscard]] bool is_negative() const { return (node_->flags & JsonNode::negative_flag) != 0; }
    // Element count of an array, member count of an object, 0 otherwise.
    [[nodiscard]] std::size_t size() const { return is_array() || is_object() ? node_->length : 0; }
    [[nodiscard]] std::size_t offset() const { return node_->offset; }

    class ElementIterator;
    class MemberIterator;
    struct Elements;
    struct Members;
    // The elements of an array (nothing for other values).
    [[nodiscard]] Elements elements() const;
    // The members of an object in the order received, repeated keys included (nothing for
    // other values).
    [[nodiscard]] Members members() const;

    // Appends the value as compact JSON: no white space, keys in the order received.
    void write_compact(std::string& out) const;
    [[nodiscard]] std::string compact() const;
    // How invalid-type and invalid-value errors name the value: `string "abc"`,
    // `integer `5``, `floating point `5.0``, `boolean `true``, `null`, `sequence`, `map`.
    [[nodiscard]] std::string describe() const;

    [[nodiscard]] const JsonNode* node() const { return node_; }
    friend bool operator==(JsonValue a, JsonValue b) { return a.node_ == b.node_; }

private:
    const JsonNode* node_;
};

struct JsonMember {
    std::string_view key;
    JsonValue value;
};

class JsonValue::ElementIterator {
public:
    explicit ElementIterator(const JsonNode* node)
        : node_(node)
    { }
    JsonValue operator*() const { return JsonValue(node_); }
    ElementIterator& operator++()
    {
        node_ += node_->span;
        return *this;
    }
    bool operator!=(const ElementIterator& other) const { return node_ != other.node_; }

private:
    const JsonNode* node_;
};

class JsonValue::MemberIterator {
public:
    explicit MemberIterator(const JsonNode* key)
        : key_(key)
    { }
    JsonMember operator*() const { return {{key_->text, key_->length}, JsonValue(key_ + 1)}; }
    MemberIterator& operator++()
    {
        key_ += 1 + (key_ + 1)->span;
        return *this;
    }
    bool operator!=(const MemberIterator& other) const { return key_ != other.key_; }

private:
    const JsonNode* key_;
};

struct JsonValue::Elements {
    ElementIterator first;
    ElementIterator last;
    ElementIterator begin() const { return first; }
    ElementIterator end() const { return last; }
};

struct JsonValue::Members {
    MemberIterator first;
    MemberIterator last;
    MemberIterator begin() const { return first; }
    MemberIterator end() const { return last; }
};

} // namespace skimmer::client::response
