/*
 * Walks and prints values held in a document's flat node array. elements() and members() build an
 * iterator range over the nodes from just after the value's own node to the end of its span, which
 * is empty when the kind does not match. write_compact rebuilds JSON text by recursing through
 * those ranges, and describe gives short wording such as "integer `5`".
 */
#include "skimmer/client/response/reader/json_value.hpp"

#include "orvo/base/json/writer.hpp"

namespace skimmer::client::response {

JsonValue::Elements JsonValue::elements() const
{
    // node_ + span is one past the value's subtree. For a value of another kind, begin and end are
    // both that point, so iteration yields nothing.
    const JsonNode* last = node_ + node_->span;
    return {ElementIterator(is_array() ? node_ + 1 : last), ElementIterator(last)};
}

JsonValue::Members JsonValue::members() const
{
    const JsonNode* last = node_ + node_->span;
    return {MemberIterator(is_object() ? node_ + 1 : last), MemberIterator(last)};
}

// Recursion is bounded by the nesting limit of the parser.
void JsonValue::write_compact(std::string& out) const
{
    switch (kind()) {
    case JsonKind::null:
        out.append("null");
        break;
    case JsonKind::boolean:
        out.append(as_bool() ? "true" : "false");
        break;
    // Numbers are written exactly as received, so 1.50e3 is not changed to another spelling.
    case JsonKind::number:
        out.append(text());
        break;
    case JsonKind::string:
        orvo::json::write_string(out, text());
        break;
    case JsonKind::array: {
        out.push_back('[');
        bool first = true;
        for (JsonValue element : elements()) {
            if (!first) {
                out.push_back(',');
            }
            first = false;
            element.write_compact(out);
        }
        out.push_back(']');
        break;
    }
    case JsonKind::object: {
        out.push_back('{');
        bool first = true;
        // Members are written in the order received, repeated keys included, and each key is
        // re-escaped like a string value.
        for (auto [key, value] : members()) {
            if (!first) {
                out.push_back(',');
            }
            first = false;
            orvo::json::write_string(out, key);
            out.push_back(':');
            value.write_compact(out);
        }
        out.push_back('}');
        break;
    }
    }
}

std::string JsonValue::compact() const
{
    std::string out;
    write_compact(out);
    return out;
}

std::string JsonValue::describe() const
{
    std::string out;
    switch (kind()) {
    case JsonKind::null:
        return "null";
    case JsonKind::boolean:
        return as_bool() ? "boolean `true`" : "boolean `false`";
    case JsonKind::number:
        // The integer flag set by the parser decides the wording, so 1.0 is described as floating
        // point `1.0`.
        out = is_integer() ? "integer `" : "floating point `";
        out.append(text());
        out.push_back('`');
        return out;
    case JsonKind::string:
        out = "string ";
        orvo::json::write_string(out, text());
        return out;
    // Containers are described only by their kind, whatever they contain.
    case JsonKind::array:
        return "sequence";
    case JsonKind::object:
        return "map";
    }
    return out;
}

} // namespace skimmer::client::response
