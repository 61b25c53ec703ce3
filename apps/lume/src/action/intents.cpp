/*
 * Queue helpers: pushing appends, and taking swaps the whole queue into an empty vector in one
 * step.
 */
#include "action/intents.hpp"

namespace action {

void push_intent(const app::IntentQueue& queue, app::UiIntent intent)
{
    queue->push_back(std::move(intent));
}

std::vector<app::UiIntent> take_intents(const app::IntentQueue& queue)
{
    std::vector<app::UiIntent> taken;
    taken.swap(*queue);
    return taken;
}

} // namespace action
