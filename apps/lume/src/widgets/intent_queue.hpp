#pragma once

#include "widgets/ui_intent.hpp"

#include <memory>
#include <vector>

namespace widgets {

// The pending intents, shared by the application and every widget that raises intents.
// UI thread only.
using IntentQueue = std::shared_ptr<std::vector<UiIntent>>;

IntentQueue new_intent_queue();

// Appends the intent at the end of the queue.
void push_intent(const IntentQueue& queue, UiIntent intent);
// Every queued intent in push order; the queue is left empty.
std::vector<UiIntent> take_intents(const IntentQueue& queue);

} // namespace widgets
