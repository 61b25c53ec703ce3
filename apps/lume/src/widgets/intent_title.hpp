#pragma once

#include "widgets/ui_intent.hpp"

#include <string_view>

namespace widgets {

// The accessible action name of an intent ("Open video", "Go back").
[[nodiscard]] std::string_view intent_title(const widgets::UiIntent& intent);

} // namespace widgets
