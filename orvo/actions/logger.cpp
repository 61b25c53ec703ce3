#include "orvo/actions/logger.hpp"

#include "orvo/runtime/logger.hpp"

namespace orvo::actions {

std::shared_ptr<spdlog::logger> logger()
{
    // Never destroyed, so logging stays safe during static destruction.
    static const auto* const instance
        = new std::shared_ptr<spdlog::logger>(orvo::runtime::named_logger("orvo::actions"));
    return *instance;
}

} // namespace orvo::actions
