#pragma once

#include <spdlog/logger.h>

#include <memory>

namespace orvo::media {

// The module's logger, "orvo::media". Created on first use and never destroyed,
// so loader and GStreamer threads that outlive main can still log. Thread-safe.
[[nodiscard]] std::shared_ptr<spdlog::logger> logger();

} // namespace orvo::media
