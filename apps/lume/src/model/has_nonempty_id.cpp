/*
 * Tells whether a JSON entry is an object with a non-empty text "id", once for nlohmann's ordered
 * JSON and once for orvo's value, with the same checks.
 */
#include "model/has_nonempty_id.hpp"

namespace model {

bool has_nonempty_id(const nlohmann::ordered_json& entry)
{
    if (!entry.is_object())
        return false;
    auto const id = entry.find("id");
    return id != entry.end() && id->is_string() && !id->get_ref<const std::string&>().empty();
}

bool has_nonempty_id(const orvo::json::Value& entry)
{
    if (!entry.is_object())
        return false;
    const orvo::json::Value* const id = entry.find("id");
    return id != nullptr && id->is_string() && !id->as_string().empty();
}

} // namespace model
