#include "app/log.hpp"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

namespace app {

std::shared_ptr<spdlog::logger> logger()
{
    static const std::shared_ptr<spdlog::logger> instance = [] {
        if (auto existing = spdlog::get("lume::app")) {
            return existing;
        }
        return spdlog::stderr_color_mt("lume::app");
    }();
    return instance;
}

} // namespace app
