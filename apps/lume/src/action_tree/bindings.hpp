#pragma once

#include "model/library.hpp"
#include "model/screen.hpp"
#include "orvo/actions/action_binding.hpp"
#include "orvo/actions/action_error.hpp"

#include <expected>
#include <optional>
#include <string>
#include <string_view>

// Bindings of controls to registry actions.
namespace action_tree {

// The "queue" action of a known video; none for an unknown one.
[[nodiscard]] std::optional<orvo::actions::ActionBinding> queue_binding(
    const model::Library& library, std::string_view video_id);

// The navigation action of home, trending, subscriptions, queue, history and settings; none
// for the other screens.
[[nodiscard]] std::optional<orvo::actions::ActionBinding> navigation_binding(const model::Screen& route);

[[nodiscard]] std::optional<orvo::actions::ActionBinding> toggle_sidebar_binding();

// The invocation JSON of a bound control: its arguments through `ActionSpec::build_json`.
[[nodiscard]] std::expected<std::string, orvo::actions::ActionError> build_control_json(
    const orvo::actions::ActionBinding& binding);

} // namespace action_tree
