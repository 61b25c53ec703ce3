#pragma once

#include "orvo/ui/control/control_spec.hpp"
#include "orvo/ui/widget/access_node.hpp"

#include <optional>
#include <string>
#include <vector>

namespace orvo_ui::widget {

// An action a widget offers to shortcut and command layers: under the widget's id, the
// action's name and a title; with a control part when it invokes an application action.
struct ControlActionBinding {
    std::string id;
    std::string action;
    std::string title;
    std::optional<control::ControlSpec> control;

    friend bool operator==(const ControlActionBinding&, const ControlActionBinding&) = default;
};

// The actions an accessibility node implies: "activate" for an enabled button, "toggle"
// for an enabled switch; nothing for other roles. None of them has a control part.
std::vector<ControlActionBinding> semantic_action_bindings(const std::optional<AccessNode>& node);

} // namespace orvo_ui::widget
