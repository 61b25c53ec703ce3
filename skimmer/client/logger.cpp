#include "skimmer/client/logger.hpp"

#include "orvo/runtime/logger.hpp"

namespace skimmer::client {

spdlog::logger& logger()
{
    // Never destroyed: tasks on the runtime's workers may log while the process exits.
    static auto* const kept = new std::shared_ptr<spdlog::logger>(orvo::runtime::named_logger("skimmer"));
    return **kept;
}

} // namespace skimmer::client
