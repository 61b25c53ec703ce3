#include "app/log.hpp"

#include "orvo/runtime/logger.hpp"

namespace app {

std::shared_ptr<spdlog::logger> logger()
{
    // Never destroyed, so logging stays safe during static destruction.
    static const auto* const instance
        = new std::shared_ptr<spdlog::logger>(orvo::runtime::named_logger("lume::app"));
    return *instance;
}

} // namespace app
