#include "fetch/failure_cause.hpp"

#include "orvo/base/text.hpp"

#include <fmt/format.h>

#include <initializer_list>
#include <string>

namespace api {

FailureCause failure_cause(std::string_view reason)
{
    const std::string text = orvo::text::ascii_lower(reason);
    const auto any = [&text](std::initializer_list<std::string_view> words) {
        for (const std::string_view word : words) {
            if (text.find(word) != std::string::npos) {
                return true;
            }
        }
        return false;
    };
    // The more particular causes first: a rate limit is an HTTP error too, and a failed
    // certificate check breaks the connection.
    if (any({"429", "too many requests", "rate limit", "ratelimit"})) {
        return FailureCause::RateLimited;
    }
    if (any({"certificate", "ssl", "tls"})) {
        return FailureCause::Certificate;
    }
    if (any({"exceeds the limit", "exceeded the limit", "too large"})) {
        return FailureCause::TooLarge;
    }
    if (any({"timed out", "timeout", "no answer within"})) {
        return FailureCause::TimedOut;
    }
    if (any({"resol", "couldn't connect", "could not connect", "failed to connect", "connection refused",
            "network is unreachable", "no route to host", "name or service not known", "no network",
            "connection reset", "urlopen error"})) {
        return FailureCause::NoConnection;
    }
    if (any({"http status", "http error", "forbidden", "status 4", "status 5", "bad request"})) {
        return FailureCause::Refused;
    }
    return FailureCause::Other;
}

std::string deadline_failure(std::chrono::milliseconds deadline)
{
    return fmt::format("no answer within {:g} s", std::chrono::duration<double>(deadline).count());
}

} // namespace api
