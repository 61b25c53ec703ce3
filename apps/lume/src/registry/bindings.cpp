/*
 * Builds optional action bindings for queueing a video, opening a screen and toggling the sidebar,
 * and turns a binding into control JSON. Each builder resolves a resource and an action id and
 * then goes through `unit`. `unit` reduces any failure from `ActionBinding::unit_for` to none, so
 * callers never see the reason.
 */
#include "registry/bindings.hpp"

#include "model/screen_info.hpp"
#include "registry/registry.hpp"

namespace registry {
namespace {

std::optional<orvo::actions::ActionBinding> unit(
    const orvo::actions::Resource& resource, std::string_view action_id)
{
    auto binding = orvo::actions::ActionBinding::unit_for(resource, action_id);
    if (!binding)
        return std::nullopt;
    return std::move(*binding);
}

} // namespace

std::optional<orvo::actions::ActionBinding> queue_binding(
    const model::Library& library, std::string_view video_id)
{
    auto const resource = video_resource(library, video_id, false);
    if (!resource)
        return std::nullopt;
    return unit(*resource, "queue");
}

std::optional<orvo::actions::ActionBinding> navigation_binding(const model::Screen& route)
{
    // Screens whose info carries an empty action id have no navigation action, so none is returned
    // without consulting the resource.
    const std::string_view action_id = model::screen_info(route.kind).action_id;
    if (action_id.empty())
        return std::nullopt;
    return unit(navigation_resource(), action_id);
}

std::optional<orvo::actions::ActionBinding> toggle_sidebar_binding()
{
    return unit(navigation_resource(), "toggle-sidebar");
}

std::expected<std::string, orvo::actions::ActionError> build_control_json(
    const orvo::actions::ActionBinding& binding)
{
    return binding.spec.build_json(binding.args());
}

} // namespace registry
