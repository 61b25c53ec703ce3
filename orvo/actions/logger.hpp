#pragma once

#include <spdlog/logger.h>

#include <memory>

namespace orvo::actions {

// The module's logger, "orvo::actions"; created on first use and never destroyed.
[[nodiscard]] std::shared_ptr<spdlog::logger> logger();

} // namespace orvo::actions
