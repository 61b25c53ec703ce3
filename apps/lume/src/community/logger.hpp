#pragma once

#include <spdlog/logger.h>

#include <memory>

namespace api {

// The module's logger, "lume::api". Created on first use and never destroyed, so a worker
// that still runs while the process exits can log safely. Thread-safe.
[[nodiscard]] std::shared_ptr<spdlog::logger> logger();

} // namespace api
