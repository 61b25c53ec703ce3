#include "history_store/owner_history_operation.hpp"

#include "actions/dispatch.hpp"
#include "history_store/history_keys.hpp"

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
    return actions::encode_owner_history_action(keys::application_id, keys::source_label, action);
}

} // namespace history_store
