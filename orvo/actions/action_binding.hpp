#pragma once

#include "orvo/actions/action_address.hpp"
#include "orvo/actions/action_args.hpp"
#include "orvo/actions/action_error.hpp"
#include "orvo/actions/action_spec.hpp"
#include "orvo/actions/resource.hpp"
#include "orvo/base/json/value.hpp"

#include <expected>
#include <string_view>

namespace orvo::actions {

// A control's tie to one action of a resource, with the arguments it invokes it with.
struct ActionBinding {
    ActionAddress address;
    ActionSpec spec;
    orvo::json::Value arguments;

    // A binding without arguments; fails when the resource has no such action or the action
    // takes parameters.
    [[nodiscard]] static std::expected<ActionBinding, ActionError> unit_for(
        const Resource& resource, std::string_view action_id);
    // A binding that always invokes the action with `arguments` (a JSON object).
    [[nodiscard]] static std::expected<ActionBinding, ActionError> static_json(
        const Resource& resource, std::string_view action_id, orvo::json::Value arguments);

    [[nodiscard]] ActionArgs args() const { return ActionArgs(arguments); }
};

} // namespace orvo::actions
