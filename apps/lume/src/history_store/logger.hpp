#pragma once

#include <spdlog/logger.h>

#include <memory>

namespace history_store {

// The module's logger, "lume::history_store". Created on first use and never destroyed.
// Thread-safe.
[[nodiscard]] std::shared_ptr<spdlog::logger> logger();

} // namespace history_store
