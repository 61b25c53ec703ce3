/*
 * Turns one control invocation into either an operation the root carries out or an action
 * dispatched into the shared document. It resolves the resource through the root, finds the action
 * on it, parses the argument text and has the action build its encoded JSON; the built action_type
 * then picks the route. Every failure returns early with a message, so nothing is dispatched once
 * a step has failed.
 */
#include "orvo/ui/launch/control_routing.hpp"

#include "orvo/actions/action_args.hpp"
#include "orvo/base/json/parse.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace orvo_ui::launch {

std::expected<InvocationRoute, std::string> route_control_invocation(
    app::App& app, ApplicationRoot& root, const control::ControlInvocation& invocation)
{
    const auto resource = root.action_resource(invocation.resource);
    if (!resource) {
        return std::unexpected(fmt::format("no resource {} in the action tree", invocation.resource));
    }
    const auto* spec = resource->find_action(invocation.action);
    if (spec == nullptr) {
        return std::unexpected(fmt::format("{} has no action {}", invocation.resource, invocation.action));
    }
    // Empty argument text is read as an empty object, so a control with no arguments still builds;
    // any other text must parse as JSON.
    auto arguments = orvo::json::parse(invocation.arguments_json.empty() ? "{}" : invocation.arguments_json);
    if (!arguments) {
        return std::unexpected(fmt::format("the arguments of {} are not JSON", invocation.action));
    }
    auto built = spec->build_json(orvo::actions::ActionArgs(std::move(*arguments)));
    if (!built) {
        return std::unexpected(built.error().log_text());
    }
    // The built text is parsed back only to read its action_type, which must be a string, and its
    // payload; lacking either is an error rather than a dispatch.
    auto invocation_json = orvo::json::parse(*built);
    const orvo::json::Value* type = invocation_json ? invocation_json->find("action_type") : nullptr;
    const orvo::json::Value* payload = invocation_json ? invocation_json->find("payload") : nullptr;
    if (type == nullptr || !type->is_string() || payload == nullptr) {
        return std::unexpected(fmt::format("{} built no action", invocation.action));
    }
    const std::string action_type = type->as_string();

    const auto kinds = root.operation_kinds();
    // Only an exact match of the type in operation_kinds takes the operation route; every other
    // type goes to the registry.
    if (std::ranges::find(kinds, action_type) != kinds.end()) {
        const widget::OperationRecord record {action_type, *payload, invocation.origin};
        auto outcome = root.operation_outcome(spec->effect_class, record);
        if (outcome.kind == widget::OperationOutcome::Kind::NotHandled) {
            return std::unexpected(fmt::format("nothing handled the operation {}", invocation.action));
        }
        // Handled with no result counts as success; a result counts only when it holds a value,
        // otherwise its error becomes the message.
        if (outcome.result && !*outcome.result) {
            return std::unexpected(outcome.result->error());
        }
        return InvocationRoute::Operation;
    }

    auto encoded = orvo::actions::EncodedAction::from_value(action_type, *payload);
    if (!encoded) {
        return std::unexpected(encoded.error().log_text());
    }
    auto operation = app.action_registry().decode(*encoded);
    if (!operation) {
        return std::unexpected(operation.error().log_text());
    }
    // The action's title and the invoking control's id travel with the dispatch as its context.
    const orvo::actions::ActionContext context {spec->title, std::nullopt, invocation.control_id};
    auto dispatched = app.action_host().dispatch_operation(action_type, **operation, context);
    if (!dispatched) {
        return std::unexpected(dispatched.error().log_text());
    }
    return InvocationRoute::Document;
}

} // namespace orvo_ui::launch
