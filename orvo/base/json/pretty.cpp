/*
 * Renders a value tree as indented JSON by recursing through non-empty arrays and objects. Every
 * other value, empty containers included, is left to the value's own compact dump_to.
 */
#include "orvo/base/json/pretty.hpp"

#include "orvo/base/json/writer.hpp"

namespace orvo::json {

namespace {

// Starts a new line indented two spaces per depth level, so depth 2 gives a line break and four
// spaces.
void indent(std::string& out, std::size_t depth)
{
    out.push_back('\n');
    out.append(depth * 2, ' ');
}

void dump_at(std::string& out, const Value& value, std::size_t depth)
{
    if (value.is_array() && !value.items().empty()) {
        out.push_back('[');
        bool first = true;
        for (auto const& item : value.items()) {
            // The comma is pushed before the line break, so it ends the previous element's line:
            // [1,2] at depth 0 becomes "[\n  1,\n  2\n]".
            if (!first)
                out.push_back(',');
            first = false;
            indent(out, depth + 1);
            dump_at(out, item, depth + 1);
        }
        // The closing bracket goes back to the container's own depth, one level less than its
        // elements.
        indent(out, depth);
        out.push_back(']');
        return;
    }
    if (value.is_object() && !value.members().empty()) {
        out.push_back('{');
        bool first = true;
        for (auto const& member : value.members()) {
            if (!first)
                out.push_back(',');
            first = false;
            indent(out, depth + 1);
            write_string(out, member.name);
            out.append(": ");
            dump_at(out, member.value, depth + 1);
        }
        indent(out, depth);
        out.push_back('}');
        return;
    }
    value.dump_to(out);
}

} // namespace

std::string dump_pretty(const Value& value)
{
    std::string out;
    dump_at(out, value, 0);
    return out;
}

} // namespace orvo::json
