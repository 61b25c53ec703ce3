#include "skimmer/client/logger.hpp"

#include "orvo/runtime/logger.hpp"
#include "skimmer/client/query_span.hpp"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

namespace skimmer::client {
namespace {

// Starts every line written inside a query span with the span's text.
class SpanLogger final : public spdlog::logger {
public:
    using spdlog::logger::logger;

protected:
    void sink_it_(const spdlog::details::log_msg& message) override
    {
        const std::string* span = QuerySpan::current();
        if (span == nullptr) {
            spdlog::logger::sink_it_(message);
            return;
        }
        std::string text;
        text.reserve(span->size() + 2 + message.payload.size());
        text.append(*span).append(": ").append(message.payload.data(), message.payload.size());
        spdlog::details::log_msg spanned(message);
        spanned.payload = text;
        spdlog::logger::sink_it_(spanned);
    }
};

std::shared_ptr<spdlog::logger> make_logger()
{
    if (auto existing = spdlog::get("skimmer")) {
        return existing;
    }
    auto created
        = std::make_shared<SpanLogger>("skimmer", std::make_shared<spdlog::sinks::stderr_color_sink_mt>());
    try {
        // Registering applies the process-wide level and pattern to this logger.
        spdlog::initialize_logger(created);
    } catch (const spdlog::spdlog_ex&) {
        return orvo::runtime::named_logger("skimmer");
    }
    return created;
}

} // namespace

spdlog::logger& logger()
{
    // Never destroyed: tasks on the runtime's workers may log while the process exits.
    static auto* const kept = new std::shared_ptr<spdlog::logger>(make_logger());
    return **kept;
}

bool span_logging_enabled() noexcept
{
    return logger().level() != spdlog::level::off;
}

} // namespace skimmer::client
