#include "community/logger.hpp"

#include "orvo/runtime/logger.hpp"

namespace api {

std::shared_ptr<spdlog::logger> logger()
{
    // Never destroyed: the fetch worker is never joined and may log while the process exits.
    static const auto* const instance
        = new std::shared_ptr<spdlog::logger>(orvo::runtime::named_logger("lume::api"));
    return *instance;
}

} // namespace api
