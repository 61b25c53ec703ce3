/*
 * The operation is encoded to JSON before anything touches the document, so an encoding failure
 * changes nothing. Dispatch then runs through the executor with a local transport. The starting
 * heads are taken before dispatch, so the first success can record them as the baseline.
 */
#include "orvo/actions/typed_dispatch.hpp"

#include "orvo/actions/bound_dispatch.hpp"
#include "orvo/actions/executor.hpp"
#include "orvo/actions/local_transport.hpp"

namespace orvo::actions {

std::expected<void, ActionError> dispatch_typed(DispatchHostState& state, orvo::automerge::Document& document,
    std::string_view action_type, const DocumentOperation& operation,
    const std::optional<ActionContext>& context)
{
    auto json = operation.to_json();
    if (!json)
        return std::unexpected(std::move(json.error()));
    auto encoded = EncodedAction::from_value(std::string(action_type), *json);
    if (!encoded)
        return std::unexpected(std::move(encoded.error()));

    // When a bound dispatch reports a starting point, it serves both for the report and as the
    // remembered baseline; otherwise the current heads do.
    auto const reported = bound_dispatch::typed_action_before(document);
    auto remembered = reported ? *reported : document.heads();
    auto const actor = document.actor();

    // The host's default context enriches the caller's only when both are present; without a
    // caller context the default is not used.
    std::optional<ActionContext> combined = context;
    if (combined && state.default_context)
        combined = combined->enriched_by(*state.default_context);

    LocalTransport transport;
    auto const dispatched = combined
        ? executor::dispatch_by_with_context(document, operation, *encoded, transport, actor, *combined)
        : executor::dispatch_by(document, operation, *encoded, transport, actor);
    if (!dispatched)
        return dispatched;

    if (reported)
        bound_dispatch::report_typed_action(document, *reported, document.heads());
    if (!state.baseline_heads)
        state.baseline_heads = std::move(remembered);
    state.last_action = std::move(*encoded);
    return {};
}

} // namespace orvo::actions
