#pragma once

#include "orvo/actions/action_context.hpp"
#include "orvo/actions/encoded_action.hpp"
#include "orvo/automerge/model/types.hpp"

#include <optional>
#include <vector>

namespace orvo::actions {

// What a host remembers about the dispatches into its document.
struct DispatchHostState {
    // The document heads before the first successful dispatch; none until then.
    std::optional<std::vector<orvo::automerge::ChangeHash>> baseline_heads;
    // The last action dispatched with success.
    std::optional<EncodedAction> last_action;
    // Fills what a dispatch's own context lacks.
    std::optional<ActionContext> default_context;
};

} // namespace orvo::actions
