#pragma once

#include "orvo/ui/control/control_binding.hpp"
#include "widgets/intent_queue.hpp"
#include "widgets/ui_intent.hpp"

#include <optional>

namespace widgets {

// A click on an actionable widget: with a control, queues its invocation (nothing while
// the action is unavailable) and answers false only when the invocation could not be
// built; otherwise pushes a copy of the intent when there is one and a queue. Answers
// whether the click was taken.
bool emit_click(std::optional<orvo_ui::control::ControlBinding>& control, const widgets::IntentQueue& queue,
    const std::optional<widgets::UiIntent>& intent);

// Pushes a copy of a switch's intent.
void emit_toggle(const widgets::IntentQueue& queue, const widgets::UiIntent& intent);

} // namespace widgets
