#include "orvo/ui/log.hpp"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

namespace orvo_ui {

std::shared_ptr<spdlog::logger> logger()
{
    static const std::shared_ptr<spdlog::logger> instance = [] {
        if (auto existing = spdlog::get("orvo::ui")) {
            return existing;
        }
        return spdlog::stderr_color_mt("orvo::ui");
    }();
    return instance;
}

} // namespace orvo_ui
