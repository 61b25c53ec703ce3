/*
 * Builds ActionBinding values from a resource and an action id: both factories look the action up
 * through find and copy its spec into the binding, and a missing action becomes a refused
 * ActionError naming the resource and the action.
 */
#include "orvo/actions/action_binding.hpp"

#include <fmt/format.h>

namespace orvo::actions {
namespace {

std::expected<const ActionSpec*, ActionError> find(const Resource& resource, std::string_view action_id)
{
    const auto* const spec = resource.find_action(action_id);
    if (spec == nullptr)
        return std::unexpected(
            ActionError::refused(fmt::format("resource {} has no action {}", resource.id, action_id)));
    return spec;
}

} // namespace

std::expected<ActionBinding, ActionError> ActionBinding::unit_for(
    const Resource& resource, std::string_view action_id)
{
    auto spec = find(resource, action_id);
    if (!spec)
        return std::unexpected(std::move(spec.error()));
    // Only unit_for refuses an action with any params, since it stores a default-constructed JSON
    // value as the arguments.
    if (!(*spec)->params.empty())
        return std::unexpected(
            ActionError::refused(fmt::format("action {} of {} takes arguments", action_id, resource.id)));
    return ActionBinding {{resource.id, std::string(action_id)}, **spec, orvo::json::Value()};
}

std::expected<ActionBinding, ActionError> ActionBinding::static_json(
    const Resource& resource, std::string_view action_id, orvo::json::Value arguments)
{
    auto spec = find(resource, action_id);
    if (!spec)
        return std::unexpected(std::move(spec.error()));
    // No parameter check here: the arguments are stored as given.
    return ActionBinding {{resource.id, std::string(action_id)}, **spec, std::move(arguments)};
}

} // namespace orvo::actions
