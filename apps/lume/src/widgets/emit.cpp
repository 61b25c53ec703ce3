#include "widgets/emit.hpp"

#include "action/intents.hpp"
#include "app/log.hpp"

#include <spdlog/spdlog.h>

namespace widgets {

bool emit_click(std::optional<orvo_ui::control::ControlBinding>& control, const app::IntentQueue& queue,
    const std::optional<app::UiIntent>& intent)
{
    if (control) {
        if (auto queued = control->queue_invocation(); !queued) {
            app::logger()->warn("control {} not invoked: {}", control->control_id(), queued.error().message);
            return false;
        }
        return true;
    }
    if (queue && intent) {
        action::push_intent(queue, *intent);
        return true;
    }
    return false;
}

void emit_toggle(const app::IntentQueue& queue, const app::UiIntent& intent)
{
    if (queue) {
        action::push_intent(queue, intent);
    }
}

} // namespace widgets
