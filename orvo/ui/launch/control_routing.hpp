#pragma once

#include "orvo/ui/app/app.hpp"
#include "orvo/ui/control/control_invocation.hpp"
#include "orvo/ui/launch/application_root.hpp"

#include <expected>
#include <string>

namespace orvo_ui::launch {

// What became of one control invocation.
enum class InvocationRoute : std::uint8_t {
    Operation, // handed to the tree as an operation of one of the root's operation kinds
    Document, // dispatched into the application's shared document
};

// Checks an invocation against the root's action tree (the resource the root finds by the
// invocation's id, `ApplicationRoot::action_resource`) and carries it out: the action's
// encoded form is built from the invocation's arguments; an action of one of the root's
// operation kinds goes to the root as an operation record (`ApplicationRoot::execute_operation`,
// with the action's effect class as the declared kind), any other is decoded by the
// application's registry and dispatched into its document. The error names what failed
// (an unknown resource or action, arguments the action refuses, a refused operation or
// dispatch); it never carries argument values. UI thread only.
[[nodiscard]] std::expected<InvocationRoute, std::string> route_control_invocation(
    app::App& app, ApplicationRoot& root, const control::ControlInvocation& invocation);

} // namespace orvo_ui::launch
