/*
 * Creates, fills and drains the shared intent list; take_intents swaps the contents out and leaves
 * the shared vector empty for later pushes.
 */
#include "widgets/intent_queue.hpp"

namespace widgets {

IntentQueue new_intent_queue()
{
    return std::make_shared<std::vector<UiIntent>>();
}

void push_intent(const IntentQueue& queue, UiIntent intent)
{
    queue->push_back(std::move(intent));
}

std::vector<UiIntent> take_intents(const IntentQueue& queue)
{
    std::vector<UiIntent> taken;
    taken.swap(*queue);
    return taken;
}

} // namespace widgets
