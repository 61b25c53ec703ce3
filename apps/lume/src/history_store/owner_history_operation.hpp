#pragma once

#include "history_store/owner_history_action.hpp"
#include "orvo/actions/action_context.hpp"
#include "orvo/actions/document_operation.hpp"

namespace history_store {

// An owner-history action as the action framework applies it.
class OwnerHistoryOperation final : public orvo::actions::DocumentOperation {
public:
    // `action` must outlive the operation.
    explicit OwnerHistoryOperation(const OwnerHistoryAction& action)
        : action_(&action)
    { }

    void fmt(std::string& out) const override;
    [[nodiscard]] std::expected<void, orvo::actions::ActionError> apply(
        const orvo::automerge::Document& document, orvo::automerge::Transaction& transaction) const override;
    // Owner-history actions carry no mark.
    [[nodiscard]] bool kind_flag() const override { return false; }
    [[nodiscard]] std::expected<orvo::json::Value, orvo::actions::ActionError> to_json() const override;

private:
    const OwnerHistoryAction* action_;
};

// The dispatch context of an owner-history action: its variant name as a readable label, the
// application id "org.orvo.Lume" and the source label "Lume owner-local history".
[[nodiscard]] orvo::actions::ActionContext owner_history_context(const OwnerHistoryAction& action);

} // namespace history_store
