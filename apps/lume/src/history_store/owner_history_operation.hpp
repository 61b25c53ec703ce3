#pragma once

#include "history_store/owner_history_action.hpp"
#include "orvo/actions/action_context.hpp"
#include "orvo/actions/dispatch_host_state.hpp"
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

// The dispatch context of an owner-history action under the given application and source.
[[nodiscard]] orvo::actions::ActionContext encode_owner_history_action(
    std::string_view application_id, std::string_view source_label, const OwnerHistoryAction& action);

// Dispatches an owner-history action into the owner-local document under `state`.
[[nodiscard]] std::expected<void, orvo::actions::ActionError> dispatch_owner_history_action(
    orvo::actions::DispatchHostState& state, orvo::automerge::Document& document,
    std::string_view action_type, const OwnerHistoryAction& action,
    const orvo::actions::ActionContext& context);

} // namespace history_store
