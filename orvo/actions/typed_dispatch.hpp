#pragma once

#include "orvo/actions/action_context.hpp"
#include "orvo/actions/action_error.hpp"
#include "orvo/actions/dispatch_host_state.hpp"
#include "orvo/actions/document_operation.hpp"
#include "orvo/automerge/document.hpp"

#include <expected>
#include <optional>
#include <string_view>

namespace orvo::actions {

// Encodes `operation`'s action under `action_type`, applies it to `document` all or nothing
// and, on success only, records the baseline heads (first success) and the last action in
// `state`. A failure leaves the document and `state` as they were.
[[nodiscard]] std::expected<void, ActionError> dispatch_typed(DispatchHostState& state,
    orvo::automerge::Document& document, std::string_view action_type, const DocumentOperation& operation,
    const std::optional<ActionContext>& context);

} // namespace orvo::actions
