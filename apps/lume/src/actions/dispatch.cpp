#include "actions/dispatch.hpp"

#include "actions/lume_action_operation.hpp"
#include "orvo/actions/humanize.hpp"
#include "orvo/actions/typed_dispatch.hpp"

namespace actions {

orvo::actions::ActionContext dispatch_context(
    const orvo::json::Value& serialized, std::string_view application_id, std::string_view source_label)
{
    std::string label = "Update";
    if (serialized.is_string())
        label = orvo::actions::humanize_identifier(serialized.as_string());
    else if (serialized.is_object() && serialized.members().size() == 1)
        label = orvo::actions::humanize_identifier(serialized.members().front().name);
    return {std::move(label), std::string(application_id), std::string(source_label)};
}

orvo::actions::ActionContext encode_action_for_dispatch(
    std::string_view application_id, std::string_view source_label, const actions::LumeAction& action)
{
    return dispatch_context(action.serialize(), application_id, source_label);
}

std::expected<void, orvo::actions::ActionError> dispatch_action(orvo::actions::DispatchHostState& state,
    orvo::automerge::Document& document, std::string_view action_type, const actions::LumeAction& action,
    const orvo::actions::ActionContext& context)
{
    return orvo::actions::dispatch_typed(
        state, document, action_type, actions::LumeActionOperation(action), context);
}

std::expected<std::unique_ptr<orvo::actions::DocumentOperation>, orvo::actions::ActionError>
decode_document_action(std::string_view type_id, std::string_view json)
{
    auto decoded = actions::LumeAction::deserialize(json);
    if (!decoded)
        return std::unexpected(orvo::actions::ActionError::decode(type_id, decoded.error().to_string()));
    return std::make_unique<actions::LumeActionOperation>(std::move(*decoded));
}

void register_action_type(orvo::actions::ActionRegistry& registry)
{
    registry.register_type(std::string(lume_action_type), decode_document_action);
}

} // namespace actions
