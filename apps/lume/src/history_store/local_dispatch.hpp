#pragma once

#include "history_store/owner_history_action.hpp"
#include "orvo/automerge/document.hpp"

#include <expected>

namespace history_store {

// Applies `action` to `doc` as one change: either all of its edits are committed or none are.
[[nodiscard]] std::expected<void, OwnerHistoryApplyError> dispatch_locally(
    orvo::automerge::Document& doc, const OwnerHistoryAction& action);

} // namespace history_store
