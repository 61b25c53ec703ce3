#pragma once

#include <spdlog/logger.h>

#include <memory>

namespace orvo_ui {

// The logger of the UI platform, "orvo::ui".
std::shared_ptr<spdlog::logger> logger();

} // namespace orvo_ui
