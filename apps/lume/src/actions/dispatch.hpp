#pragma once

#include "actions/lume_action.hpp"
#include "model/library.hpp"
#include "orvo/actions/action_context.hpp"
#include "orvo/actions/action_error.hpp"
#include "orvo/actions/action_registry.hpp"
#include "orvo/actions/dispatch_host_state.hpp"
#include "orvo/actions/document_operation.hpp"
#include "orvo/automerge/document.hpp"

#include <expected>
#include <memory>
#include <string_view>
#include <vector>

// The glue between Lume's actions and the action framework.
namespace actions {

inline constexpr std::string_view lume_action_type = "lume.action";
inline constexpr std::string_view lume_operation_type = "lume.operation";
inline constexpr std::string_view application_id = "org.orvo.Lume";
inline constexpr std::string_view ui_source = "Lume";
inline constexpr std::string_view device_sync_source = "Lume device sync import";
inline constexpr std::string_view owner_history_source = "Lume owner-local history";

// The context of a dispatch of an action of the variant `variant_name`: its label is the
// humanized name ("Set video liked"), or "Update" for an empty name. Only the variant's name
// is used, never a field, so the label carries no arguments.
[[nodiscard]] orvo::actions::ActionContext dispatch_context(
    std::string_view variant_name, std::string_view application_id, std::string_view source_label);

[[nodiscard]] orvo::actions::ActionContext encode_action_for_dispatch(
    std::string_view application_id, std::string_view source_label, const actions::LumeAction& action);

// Dispatches into `document` under `state` and returns what went wrong; for callers that log
// refusals themselves (the device-sync import).
[[nodiscard]] std::expected<void, orvo::actions::ActionError> dispatch_action(
    orvo::actions::DispatchHostState& state, orvo::automerge::Document& document,
    std::string_view action_type, const actions::LumeAction& action,
    const orvo::actions::ActionContext& context);

// The decoder of "lume.action": the JSON form of a `LumeAction` as its document operation.
[[nodiscard]] std::expected<std::unique_ptr<orvo::actions::DocumentOperation>, orvo::actions::ActionError>
decode_document_action(std::string_view type_id, std::string_view json);

// The same for a running application: an unsubscribe leaves the channel in every spelling the
// library holds (`Library::subscription_entries`), in one change, as the Subscribe button does;
// the action sent stays what the operation shows and logs.
[[nodiscard]] std::expected<std::unique_ptr<orvo::actions::DocumentOperation>, orvo::actions::ActionError>
decode_document_action_for(std::string_view type_id, std::string_view json, const model::Library& library);

// What the action does to the document of a running application: an unsubscribe leaves the
// channel in every spelling the library holds (`Library::subscription_entries`), the action
// itself first; any other action is itself alone.
[[nodiscard]] std::vector<actions::LumeAction> expand_for_library(
    const actions::LumeAction& action, const model::Library& library);

// The document operation that applies `applied` (the expansion of `sent`) in one change, and
// shows and logs as `sent`.
[[nodiscard]] std::unique_ptr<orvo::actions::DocumentOperation> library_operation(
    actions::LumeAction sent, std::vector<actions::LumeAction> applied);

// Registers `decode_document_action` under "lume.action", the only type the framework decodes.
void register_action_type(orvo::actions::ActionRegistry& registry);

} // namespace actions
