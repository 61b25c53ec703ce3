/*
 * Maps action type texts to decoders and finds the decoder for an encoded action. The map compares
 * with std::less<>, so string_view lookups need no string copy.
 */
#include "orvo/actions/action_registry.hpp"

namespace orvo::actions {

void ActionRegistry::register_type(std::string type_id, ActionDecoder decoder)
{
    // A later registration for the same type replaces the earlier decoder.
    decoders_.insert_or_assign(std::move(type_id), std::move(decoder));
}

bool ActionRegistry::contains(std::string_view type_id) const
{
    return decoders_.find(type_id) != decoders_.end();
}

std::expected<std::unique_ptr<DocumentOperation>, ActionError> ActionRegistry::decode(
    const EncodedAction& encoded) const
{
    auto const found = decoders_.find(encoded.action_type);
    if (found == decoders_.end())
        return std::unexpected(ActionError::unknown_type(encoded.action_type));
    return found->second(encoded.action_type, encoded.json);
}

} // namespace orvo::actions
