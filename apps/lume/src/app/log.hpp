#pragma once

#include <spdlog/logger.h>

#include <memory>

namespace app {

// The application's logger, "lume::app".
std::shared_ptr<spdlog::logger> logger();

} // namespace app
