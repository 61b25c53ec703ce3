/*
 * Turns an enabled button or switch node into one binding whose id and title are both the node's
 * name.
 */
#include "orvo/ui/widget/control_action_binding.hpp"

namespace orvo_ui::widget {

std::vector<ControlActionBinding> semantic_action_bindings(const std::optional<AccessNode>& node)
{
    if (!node || node->disabled) {
        return {};
    }
    // A missing name gives an empty id and title, not an empty list.
    const std::string name = node->name.value_or(std::string());
    switch (node->role) {
    case Role::Button:
        return {ControlActionBinding {name, "activate", name, std::nullopt}};
    case Role::Switch:
        return {ControlActionBinding {name, "toggle", name, std::nullopt}};
    default:
        break;
    }
    return {};
}

} // namespace orvo_ui::widget
