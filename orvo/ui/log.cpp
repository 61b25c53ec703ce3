#include "orvo/ui/log.hpp"

#include "orvo/runtime/logger.hpp"

namespace orvo_ui {

std::shared_ptr<spdlog::logger> logger()
{
    // Never destroyed, so logging stays safe during static destruction.
    static const auto* const instance
        = new std::shared_ptr<spdlog::logger>(orvo::runtime::named_logger("orvo::ui"));
    return *instance;
}

} // namespace orvo_ui
