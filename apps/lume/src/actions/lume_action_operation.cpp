/*
 * Adapts LumeAction to the DocumentOperation interface: formatting, apply and kind_flag are
 * forwarded to the wrapped action, and the action's serialize result is returned as the JSON form.
 */
#include "actions/lume_action_operation.hpp"

namespace actions {

void LumeActionOperation::fmt(std::string& out) const
{
    action_.fmt(out);
}

std::expected<void, orvo::actions::ActionError> LumeActionOperation::apply(
    const orvo::automerge::Document& document, orvo::automerge::Transaction& transaction) const
{
    return action_.apply(document, transaction);
}

bool LumeActionOperation::kind_flag() const
{
    return action_.kind_flag();
}

std::expected<orvo::json::Value, orvo::actions::ActionError> LumeActionOperation::to_json() const
{
    return action_.serialize();
}

} // namespace actions
