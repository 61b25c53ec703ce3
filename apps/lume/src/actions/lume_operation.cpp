/*
 * Implements LumeOperation's JSON round trip and diagnostic text with the orvo::json
 * tagged-variant helpers; errors from parsing or from reading the tag come back in the reader's
 * Result.
 */
#include "actions/lume_operation.hpp"

#include "orvo/base/json/parse.hpp"
#include "orvo/base/try.hpp"

namespace actions {

std::string_view LumeOperation::variant_name() const
{
    // Indexed by value.index(), so the names array follows the variant's declaration order.
    return orvo::json::variant_names<Variant>()[value.index()];
}

std::string LumeOperation::serialize() const
{
    return serialize_value().dump();
}

orvo::json::Value LumeOperation::serialize_value() const
{
    return orvo::json::tagged_to_value(value);
}

orvo::json::Result<LumeOperation> LumeOperation::deserialize(std::string_view text)
{
    // ORVO_TRY returns the parse error at once; otherwise tree holds the parsed value.
    ORVO_TRY(tree, orvo::json::parse(text));
    return deserialize_value(*tree);
}

orvo::json::Result<LumeOperation> LumeOperation::deserialize_value(const orvo::json::Value& tree)
{
    ORVO_TRY(variant, orvo::json::read_tagged<Variant>(tree, "LumeOperation"));
    return LumeOperation(std::move(*variant));
}

void LumeOperation::fmt(std::string& out) const
{
    // A pairing invite grants access to this device's sync; diagnostic text never shows it.
    if (std::holds_alternative<PairDevice>(value)) {
        // Fixed text in place of the generic debug output, so the invite value never reaches
        // diagnostics.
        out.append("PairDevice { invite: <redacted> }");
        return;
    }
    orvo::json::tagged_debug(out, value);
}

void debug_fmt(std::string& out, const LumeOperation& value)
{
    value.fmt(out);
}

} // namespace actions
