#pragma once

#include "app/intent_queue.hpp"
#include "app/ui_intent.hpp"
#include "orvo/ui/control/control_binding.hpp"

#include <optional>

namespace widgets {

// A click on an actionable widget: with a control, queues its invocation (nothing while
// the action is unavailable) and answers false only when the invocation could not be
// built; otherwise pushes a copy of the intent when there is one and a queue. Answers
// whether the click was taken.
bool emit_click(std::optional<orvo_ui::control::ControlBinding>& control, const app::IntentQueue& queue,
    const std::optional<app::UiIntent>& intent);

// Pushes a copy of a switch's intent.
void emit_toggle(const app::IntentQueue& queue, const app::UiIntent& intent);

} // namespace widgets
