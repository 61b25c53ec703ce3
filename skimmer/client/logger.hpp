#pragma once

#include <spdlog/logger.h>

#include <memory>

namespace skimmer::client {

// The service client's logger, "skimmer". Never destroyed; thread-safe.
[[nodiscard]] spdlog::logger& logger();

} // namespace skimmer::client
