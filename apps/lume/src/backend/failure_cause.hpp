#pragma once

#include <cstdint>

namespace backend {

// Why a source found nothing, as a user can act on it. A backend works it out from what it
// knows of the failure's kind (the transport's error kind, the HTTP status, its client's own
// errors), never from words in text that came from outside.
enum class FailureCause : std::uint8_t {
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

// The cause an HTTP error status gives: 429 rate limited, 5xx a service error, 404 and 410
// not found, 413 too large, any other a refusal.
[[nodiscard]] FailureCause cause_of_status(int status);

} // namespace backend
