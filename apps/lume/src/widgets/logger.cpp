#include "widgets/logger.hpp"

#include "orvo/runtime/logger.hpp"

namespace widgets {

std::shared_ptr<spdlog::logger> logger()
{
    // Never destroyed, so logging stays safe during static destruction.
    static const auto* const instance
        = new std::shared_ptr<spdlog::logger>(orvo::runtime::named_logger("lume::widgets"));
    return *instance;
}

} // namespace widgets
