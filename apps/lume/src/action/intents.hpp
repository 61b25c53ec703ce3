#pragma once

#include "app/intent_queue.hpp"

#include <vector>

namespace action {

// Appends the intent at the end of the queue.
void push_intent(const app::IntentQueue& queue, app::UiIntent intent);
// Every queued intent in push order; the queue is left empty.
std::vector<app::UiIntent> take_intents(const app::IntentQueue& queue);

} // namespace action
