#pragma once

#include "orvo/actions/action_context.hpp"
#include "orvo/actions/action_error.hpp"
#include "orvo/actions/document_operation.hpp"
#include "orvo/actions/encoded_action.hpp"
#include "orvo/actions/transport.hpp"
#include "orvo/automerge/document.hpp"

#include <cstdint>
#include <expected>
#include <span>

// Applies one action to a document, all or nothing: the operation runs in one transaction
// that becomes one change on success and is rolled back on any error.
namespace orvo::actions::executor {

// `actor` becomes the document's actor id when it is not empty. The change message is the
// context's label (absent without one); it never carries the action's arguments.
[[nodiscard]] std::expected<void, ActionError> dispatch_by(orvo::automerge::Document& document,
    const DocumentOperation& operation, const EncodedAction& encoded, Transport& transport,
    std::span<const std::uint8_t> actor);

[[nodiscard]] std::expected<void, ActionError> dispatch_by_with_context(orvo::automerge::Document& document,
    const DocumentOperation& operation, const EncodedAction& encoded, Transport& transport,
    std::span<const std::uint8_t> actor, const ActionContext& context);

} // namespace orvo::actions::executor
