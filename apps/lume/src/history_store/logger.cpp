#include "history_store/logger.hpp"

#include "orvo/runtime/logger.hpp"

namespace history_store {

std::shared_ptr<spdlog::logger> logger()
{
    // Never destroyed, so logging stays safe during static destruction.
    static const auto* const instance
        = new std::shared_ptr<spdlog::logger>(orvo::runtime::named_logger("lume::history_store"));
    return *instance;
}

} // namespace history_store
