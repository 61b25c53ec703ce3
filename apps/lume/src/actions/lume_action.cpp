/*
 * Implements naming, JSON conversion and debug text for `LumeAction` by delegating to the
 * `orvo::json` tagged-variant helpers, which read each alternative's `name` and `fields()`. The
 * writer and string forms are both built from `serialize`, so they yield the same tree.
 */
#include "actions/lume_action.hpp"

#include "orvo/base/json/parse.hpp"
#include "orvo/base/try.hpp"

namespace actions {

std::string_view LumeAction::variant_name() const
{
    // The names table is indexed by the variant's index, so it follows the declaration order of
    // `Variant`, as `code()` does.
    return orvo::json::variant_names<Variant>()[value.index()];
}

orvo::json::Value LumeAction::serialize() const
{
    return orvo::json::tagged_to_value(value);
}

void LumeAction::serialize_to_writer(orvo::json::Writer& writer) const
{
    writer.value(serialize());
}

std::string LumeAction::serialize_to_string() const
{
    return serialize().dump();
}

orvo::json::Result<LumeAction> LumeAction::deserialize(std::string_view text)
{
    // `ORVO_TRY` returns early with the parse error, so `deserialize_value` sees only well-formed
    // JSON.
    ORVO_TRY(tree, orvo::json::parse(text));
    return deserialize_value(*tree);
}

orvo::json::Result<LumeAction> LumeAction::deserialize_value(const orvo::json::Value& tree)
{
    // A tag naming no alternative, or a field that does not read, returns the error without
    // building an action.
    ORVO_TRY(variant, orvo::json::read_tagged<Variant>(tree, "LumeAction"));
    return LumeAction(std::move(*variant));
}

void LumeAction::fmt(std::string& out) const
{
    orvo::json::tagged_debug(out, value);
}

void debug_fmt(std::string& out, const LumeAction& value)
{
    value.fmt(out);
}

} // namespace actions
