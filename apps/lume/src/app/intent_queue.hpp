#pragma once

#include "app/ui_intent.hpp"

#include <memory>
#include <vector>

namespace app {

// The pending intents, shared by the application and every widget that raises intents.
// UI thread only.
using IntentQueue = std::shared_ptr<std::vector<UiIntent>>;

IntentQueue new_intent_queue();

} // namespace app
