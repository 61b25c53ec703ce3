#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace api {

// Why a request found nothing, as a user can act on it.
enum class FailureCause {
    NoConnection, // the service could not be reached
    TimedOut, // it did not answer in time
    RateLimited, // it asked us to slow down
    ServiceError, // it failed on its side (a 5xx status)
    Refused, // it turned the request down (another error status)
    NotFound, // it has no such thing
    Certificate, // its certificate is not trusted
    ConsentPage, // it answered its consent page instead of data
    WebPage, // it answered some other web page instead of data
    Unreadable, // its answer could not be read
    TooLarge, // its answer was larger than we take
    Other,
};

// The cause of a failure from the text a backend gave for it (the live client's, the HTTP
// client's and yt-dlp's own words).
[[nodiscard]] FailureCause failure_cause(std::string_view reason);

// Whether the cause says that the whole service cannot serve now, whatever is asked: it
// cannot be reached, is too slow, limits us or is blocked from us.
[[nodiscard]] bool is_service_wide(FailureCause cause);

// The connection label a failure of this cause gives the status chip ("unreachable", "rate
// limited", "service error", "blocked: consent page", ...); none for a failure that may be
// the asked item's own (a refusal, a missing item, an answer too large).
[[nodiscard]] std::optional<std::string_view> failure_connection_label(FailureCause cause);

// The failure of a request that had no answer within its deadline: "no answer within 30 s".
[[nodiscard]] std::string deadline_failure(std::chrono::milliseconds deadline);

} // namespace api
