/*
 * Declares the DocumentOperation wrapper that owns one LumeAction by value and exposes it through
 * action(); each override is defined as a direct call on that action.
 */
#pragma once

#include "actions/lume_action.hpp"
#include "orvo/actions/document_operation.hpp"

namespace actions {

// A `LumeAction` as the action framework applies it to the shared library document.
class LumeActionOperation final : public orvo::actions::DocumentOperation {
public:
    // The action is taken by value and moved in, so the operation holds its own instance.
    explicit LumeActionOperation(LumeAction action)
        : action_(std::move(action))
    { }

    void fmt(std::string& out) const override;
    [[nodiscard]] std::expected<void, orvo::actions::ActionError> apply(
        const orvo::automerge::Document& document, orvo::automerge::Transaction& transaction) const override;
    [[nodiscard]] bool kind_flag() const override;
    [[nodiscard]] std::expected<orvo::json::Value, orvo::actions::ActionError> to_json() const override;

    [[nodiscard]] const LumeAction& action() const { return action_; }

private:
    LumeAction action_;
};

} // namespace actions
