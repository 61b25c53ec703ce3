#include "registry/bindings.hpp"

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
    std::string_view action_id;
    switch (route.kind) {
    case model::Screen::Kind::Home:
        action_id = "home";
        break;
    case model::Screen::Kind::Trending:
        action_id = "trending";
        break;
    case model::Screen::Kind::Subscriptions:
        action_id = "subscriptions";
        break;
    case model::Screen::Kind::Queue:
        action_id = "queue";
        break;
    case model::Screen::Kind::History:
        action_id = "history";
        break;
    case model::Screen::Kind::Settings:
        action_id = "settings";
        break;
    case model::Screen::Kind::Watch:
    case model::Screen::Kind::Channel:
    case model::Screen::Kind::Playlist:
    case model::Screen::Kind::Search:
        return std::nullopt;
    }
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
