#include "orvo/media/logger.hpp"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

namespace orvo::media {
namespace {

std::shared_ptr<spdlog::logger> make_logger()
{
    constexpr const char* kName = "orvo::media";
    if (auto existing = spdlog::get(kName)) {
        return existing;
    }
    auto created
        = std::make_shared<spdlog::logger>(kName, std::make_shared<spdlog::sinks::stderr_color_sink_mt>());
    try {
        // Registering applies the process-wide level and pattern to this logger.
        spdlog::initialize_logger(created);
    } catch (const spdlog::spdlog_ex&) {
        if (auto existing = spdlog::get(kName)) {
            return existing;
        }
    }
    return created;
}

} // namespace

std::shared_ptr<spdlog::logger> logger()
{
    // Deliberately leaked: static destruction must not take the logger away from
    // threads that outlive main.
    static const auto* const instance = new std::shared_ptr<spdlog::logger>(make_logger());
    return *instance;
}

} // namespace orvo::media
