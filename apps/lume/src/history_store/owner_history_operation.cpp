/*
 * Adapts an owner-history action to the action framework. `OwnerHistoryOperation` forwards
 * formatting, applying and JSON conversion to the action it points at, and the free functions
 * build the dispatch context from the action's variant name before handing the wrapped action to
 * the typed dispatcher.
 */
#include "history_store/owner_history_operation.hpp"

#include "actions/dispatch.hpp"
#include "history_store/history_keys.hpp"
#include "orvo/actions/typed_dispatch.hpp"

namespace history_store {

void OwnerHistoryOperation::fmt(std::string& out) const
{
    action_->fmt(out);
}

std::expected<void, orvo::actions::ActionError> OwnerHistoryOperation::apply(
    const orvo::automerge::Document& document, orvo::automerge::Transaction& transaction) const
{
    return action_->apply(document, transaction);
}

std::expected<orvo::json::Value, orvo::actions::ActionError> OwnerHistoryOperation::to_json() const
{
    return action_->serialize();
}

orvo::actions::ActionContext owner_history_context(const OwnerHistoryAction& action)
{
    return encode_owner_history_action(keys::application_id, keys::source_label, action);
}

orvo::actions::ActionContext encode_owner_history_action(
    std::string_view application_id, std::string_view source_label, const OwnerHistoryAction& action)
{
    return actions::dispatch_context(action.variant_name(), application_id, source_label);
}

std::expected<void, orvo::actions::ActionError> dispatch_owner_history_action(
    orvo::actions::DispatchHostState& state, orvo::automerge::Document& document,
    std::string_view action_type, const OwnerHistoryAction& action,
    const orvo::actions::ActionContext& context)
{
    // The operation is a temporary holding a pointer to `action`, which the caller keeps alive for
    // the whole call, so the pointer stays valid while dispatch runs.
    return orvo::actions::dispatch_typed(
        state, document, action_type, OwnerHistoryOperation(action), context);
}

} // namespace history_store
