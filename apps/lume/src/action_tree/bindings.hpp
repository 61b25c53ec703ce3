#pragma once

#include "model/library.hpp"
#include "model/screen.hpp"
#include "orvo/actions/action_binding.hpp"
#include "orvo/actions/action_error.hpp"

#include <expected>
#include <optional>
#include <string>
#include <string_view>

// Controls bound to actions of the tree: a bound control invokes its action through the
// platform, which checks it against the tree and hands it back as an operation or dispatches
// it into the shared document.
namespace action_tree {

// The "queue" action of a video the library knows; none for an unknown one.
[[nodiscard]] std::optional<orvo::actions::ActionBinding> queue_binding(
    const model::Library& library, std::string_view video_id);

// The navigation action of home, trending, subscriptions, queue, history and settings; none
// for the other screens.
[[nodiscard]] std::optional<orvo::actions::ActionBinding> navigation_binding(const model::Screen& route);

// "toggle-sidebar" of the navigation resource.
[[nodiscard]] std::optional<orvo::actions::ActionBinding> toggle_sidebar_binding();

// The invocation JSON of a bound control: its arguments through `ActionSpec::build_json`, or
// the framework's error.
[[nodiscard]] std::expected<std::string, orvo::actions::ActionError> build_control_json(
    const orvo::actions::ActionBinding& binding);

} // namespace action_tree
