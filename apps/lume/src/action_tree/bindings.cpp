/*
 * Builds bindings for actions that take no arguments: it builds the relevant resource afresh and
 * looks up one action in it. It also renders a binding's control JSON. A binding is absent
 * whenever the resource or the lookup is missing.
 */
#include "action_tree/bindings.hpp"

#include "action_tree/action_tree.hpp"
#include "model/screen_info.hpp"

namespace action_tree {
namespace {

std::optional<orvo::actions::ActionBinding> unit_binding(
    const orvo::actions::Resource& resource, std::string_view action_id)
{
    // Any error from unit_for is discarded; callers only see that no binding exists.
    auto binding = orvo::actions::ActionBinding::unit_for(resource, action_id);
    if (!binding) {
        return std::nullopt;
    }
    return std::move(*binding);
}

} // namespace

std::optional<orvo::actions::ActionBinding> queue_binding(
    const model::Library& library, std::string_view video_id)
{
    // Uses the non-current video resource, and an unknown video gives no binding.
    const auto resource = video_resource(library, video_id, false);
    if (!resource) {
        return std::nullopt;
    }
    return unit_binding(*resource, "queue");
}

std::optional<orvo::actions::ActionBinding> navigation_binding(const model::Screen& route)
{
    const std::string_view action_id = model::screen_info(route.kind).action_id;
    // Screens without an action id have no navigation action, so no lookup is made.
    if (action_id.empty()) {
        return std::nullopt;
    }
    return unit_binding(navigation_resource(), action_id);
}

std::optional<orvo::actions::ActionBinding> toggle_sidebar_binding()
{
    return unit_binding(navigation_resource(), "toggle-sidebar");
}

std::expected<std::string, orvo::actions::ActionError> build_control_json(
    const orvo::actions::ActionBinding& binding)
{
    return binding.spec.build_json(binding.args());
}

} // namespace action_tree
