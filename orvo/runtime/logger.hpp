#pragma once

#include <spdlog/logger.h>

#include <memory>

namespace orvo::runtime {

// The module's logger, "orvo::runtime". It is created on first use and never
// destroyed, so a worker thread that still runs while the process exits can log
// safely. Thread-safe.
[[nodiscard]] std::shared_ptr<spdlog::logger> logger();

} // namespace orvo::runtime
