/*
 * Makes the empty intent queue that the application and its widgets share.
 */
#include "app/intent_queue.hpp"

namespace app {

IntentQueue new_intent_queue()
{
    return std::make_shared<std::vector<UiIntent>>();
}

} // namespace app
