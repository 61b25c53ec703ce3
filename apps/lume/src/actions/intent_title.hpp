#pragma once

#include "app/ui_intent.hpp"

#include <string_view>

namespace actions {

// The accessible action name of an intent ("Open video", "Go back").
[[nodiscard]] std::string_view intent_title(const app::UiIntent& intent);

} // namespace actions
