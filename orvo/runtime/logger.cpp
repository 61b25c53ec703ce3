#include "orvo/runtime/logger.hpp"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

namespace orvo::runtime {

std::shared_ptr<spdlog::logger> named_logger(const std::string& name)
{
    if (auto existing = spdlog::get(name)) {
        return existing;
    }
    auto created
        = std::make_shared<spdlog::logger>(name, std::make_shared<spdlog::sinks::stderr_color_sink_mt>());
    try {
        // Registering applies the process-wide level and pattern to this logger.
        spdlog::initialize_logger(created);
    } catch (const spdlog::spdlog_ex&) {
        // Someone registered the name first; theirs is used from now on.
        if (auto existing = spdlog::get(name)) {
            return existing;
        }
    }
    return created;
}

std::shared_ptr<spdlog::logger> logger()
{
    // Deliberately leaked: static destruction must not take the logger away from
    // threads that outlive main.
    static const auto* const instance = new std::shared_ptr<spdlog::logger>(named_logger("orvo::runtime"));
    return *instance;
}

} // namespace orvo::runtime
