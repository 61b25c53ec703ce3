/*
 * Writes JSON values back out as text and walks their children. Values sit in a flat node array,
 * where each node's span marks the end of its subtree, so an array's or object's children start at
 * the next node. write_compact emits a value with no whitespace and recurses into children.
 * describe gives a short phrase naming the kind and, for scalars, the value. Both use
 * write_escaped for strings and keys.
 */
#include "skimmer/client/response/json_value.hpp"

namespace skimmer::client::response {

namespace {

void write_escaped(std::string_view text, std::string& out)
{
    static constexpr char hex[] = "0123456789abcdef";
    out.push_back('"');
    // Bytes that need no escape are copied as whole runs in one append. run_start is the first
    // byte not yet copied.
    std::size_t run_start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Bytes from 0x80 up pass through unchanged, so UTF-8 text keeps its bytes. Only control
        // bytes, the quote and the backslash are escaped.
        if (c >= 0x20 && c != '"' && c != '\\') {
            continue;
        }
        out.append(text.substr(run_start, i - run_start));
        run_start = i + 1;
        switch (c) {
        case '"':
            out.append("\\\"");
            break;
        case '\\':
            out.append("\\\\");
            break;
        case '\b':
            out.append("\\b");
            break;
        case '\f':
            out.append("\\f");
            break;
        case '\n':
            out.append("\\n");
            break;
        case '\r':
            out.append("\\r");
            break;
        case '\t':
            out.append("\\t");
            break;
        default:
            out.append("\\u00");
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 0xF]);
        }
    }
    // Copies the tail after the last escaped byte, or the whole text when nothing needed escaping.
    out.append(text.substr(run_start));
    out.push_back('"');
}

} // namespace

JsonValue::Elements JsonValue::elements() const
{
    // node_ + span is one past this value's last node. For a value that is not an array, both ends
    // are equal, which gives an empty range instead of an error.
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
    case JsonKind::number:
        // Numbers are written exactly as text() gives them, not reformatted.
        out.append(text());
        break;
    case JsonKind::string:
        write_escaped(text(), out);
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
        for (auto [key, value] : members()) {
            if (!first) {
                out.push_back(',');
            }
            first = false;
            write_escaped(key, out);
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
        out = is_integer() ? "integer `" : "floating point `";
        out.append(text());
        out.push_back('`');
        return out;
    case JsonKind::string:
        out = "string ";
        write_escaped(text(), out);
        return out;
    case JsonKind::array:
        return "sequence";
    case JsonKind::object:
        return "map";
    }
    // Reached only if kind() is none of the six cases, and out is still empty then.
    return out;
}

} // namespace skimmer::client::response
