/*
 * Routes a widget's activation either to a bound control or to the UI intent queue.
 */
#include "widgets/emit.hpp"

#include "widgets/intent_queue.hpp"
#include "widgets/logger.hpp"

#include <spdlog/spdlog.h>

namespace widgets {

bool emit_click(std::optional<orvo_ui::control::ControlBinding>& control, const widgets::IntentQueue& queue,
    const std::optional<widgets::UiIntent>& intent)
{
    // A bound control takes precedence: the intent is never pushed while one exists, even when its
    // invocation could not be queued.
    if (control) {
        if (auto queued = control->queue_invocation(); !queued) {
            logger()->warn("control {} not invoked: {}", control->control_id(), queued.error().message);
            return false;
        }
        return true;
    }
    if (queue && intent) {
        widgets::push_intent(queue, *intent);
        return true;
    }
    return false;
}

void emit_toggle(const widgets::IntentQueue& queue, const widgets::UiIntent& intent)
{
    // Without a queue the toggle is dropped without a word.
    if (queue) {
        widgets::push_intent(queue, intent);
    }
}

} // namespace widgets
