#pragma once

#include <spdlog/logger.h>

#include <memory>
#include <string>

namespace orvo::runtime {

// The logger registered under `name`, made and registered (writing to standard error) when
// there is none yet. Modules keep the result in a never-destroyed static, so that worker
// threads still running while the process exits can log safely. Thread-safe.
[[nodiscard]] std::shared_ptr<spdlog::logger> named_logger(const std::string& name);

// The module's logger, "orvo::runtime". It is created on first use and never
// destroyed, so a worker thread that still runs while the process exits can log
// safely. Thread-safe.
[[nodiscard]] std::shared_ptr<spdlog::logger> logger();

} // namespace orvo::runtime
