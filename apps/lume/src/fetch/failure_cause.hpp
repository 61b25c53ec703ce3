#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace api {

// Why a request found nothing, as a user can act on it.
enum class FailureCause {
    NoConnection, // the service could not be reached
    TimedOut, // it did not answer in time
    RateLimited, // it asked us to slow down
    Refused, // it answered with an error
    Certificate, // its certificate is not trusted
    TooLarge, // its answer was larger than we take
    Other,
};

// The cause of a failure from the text a backend gave for it (the live client's, the HTTP
// client's and yt-dlp's own words).
[[nodiscard]] FailureCause failure_cause(std::string_view reason);

// The failure of a request that had no answer within its deadline: "no answer within 30 s".
[[nodiscard]] std::string deadline_failure(std::chrono::milliseconds deadline);

} // namespace api
