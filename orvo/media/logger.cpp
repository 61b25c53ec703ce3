#include "orvo/media/logger.hpp"

#include "orvo/runtime/logger.hpp"

namespace orvo::media {

std::shared_ptr<spdlog::logger> logger()
{
    // Never destroyed: loader and engine threads may still log while the process exits.
    static const auto* const instance
        = new std::shared_ptr<spdlog::logger>(orvo::runtime::named_logger("orvo::media"));
    return *instance;
}

} // namespace orvo::media
