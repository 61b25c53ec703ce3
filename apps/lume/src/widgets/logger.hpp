#pragma once

#include <spdlog/logger.h>

#include <memory>

namespace widgets {

// The module's logger, "lume::widgets". Created on first use and never destroyed.
// Thread-safe.
[[nodiscard]] std::shared_ptr<spdlog::logger> logger();

} // namespace widgets
