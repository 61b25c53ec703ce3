/*
 * Builds an action-tree node with rvalue-chained setters and finds an action or child by id with a
 * linear scan that returns the first match.
 */
#include "orvo/actions/resource.hpp"

namespace orvo::actions {

Resource::Resource(std::string id, std::string kind, std::string title)
    : id(std::move(id))
    , kind(std::move(kind))
    , title(std::move(title))
{ }

Resource Resource::with_description(std::string text) &&
{
    description = std::move(text);
    return std::move(*this);
}

Resource Resource::with_action(ActionSpec action) &&
{
    actions.push_back(std::move(action));
    return std::move(*this);
}

Resource Resource::with_child(Resource child) &&
{
    children.push_back(std::move(child));
    return std::move(*this);
}

const ActionSpec* Resource::find_action(std::string_view action_id) const
{
    for (auto const& action : actions) {
        // with_action does not reject duplicate ids, so an earlier action shadows later ones with
        // the same id. The returned pointer lasts only while actions is unchanged.
        if (action.id == action_id)
            return &action;
    }
    return nullptr;
}

const Resource* Resource::find_child(std::string_view child_id) const
{
    for (auto const& child : children) {
        if (child.id == child_id)
            return &child;
    }
    return nullptr;
}

} // namespace orvo::actions
