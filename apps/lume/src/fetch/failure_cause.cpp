/*
 * Sorts a failure given only as text into a `FailureCause` by case-insensitive substring matching,
 * trying the causes in a fixed order so that the first match wins. The other functions map a cause
 * to whether it affects the whole service and to a status-chip label. `deadline_failure` writes
 * text that `failure_cause` itself reads back as `TimedOut`.
 */
#include "fetch/failure_cause.hpp"

#include "orvo/base/text.hpp"

#include <fmt/format.h>

#include <initializer_list>
#include <string>

namespace api {

FailureCause failure_cause(std::string_view reason)
{
    // The text is lowercased once, and every word list below is lowercase, so matching ignores
    // case.
    const std::string text = orvo::text::ascii_lower(reason);
    const auto any = [&text](std::initializer_list<std::string_view> words) {
        for (const std::string_view word : words) {
            if (text.find(word) != std::string::npos) {
                return true;
            }
        }
        return false;
    };
    // The more particular causes first: a rate limit is an HTTP error too, a failed
    // certificate check breaks the connection, and a web page in place of data is an
    // answer that cannot be read.
    // A status is matched with the word before it: a bare "429" may be part of a port number.
    if (any({"status 429", "error 429", "code 429", "too many requests", "rate limit", "ratelimit"})) {
        return FailureCause::RateLimited;
    }
    if (any({"certificate"})) {
        return FailureCause::Certificate;
    }
    if (any({"consent page"})) {
        return FailureCause::ConsentPage;
    }
    if (any({"web page instead of data"})) {
        return FailureCause::WebPage;
    }
    if (any({"exceeds the limit", "exceeded the limit", "too large"})) {
        return FailureCause::TooLarge;
    }
    // Order matters: "timed out after status 503" yields `TimedOut`, because timeouts are tested
    // before service errors.
    if (any({"timed out", "timeout", "no answer within"})) {
        return FailureCause::TimedOut;
    }
    // The stem "resol" matches any word that begins with it, such as in "could not resolve host".
    if (any({"resol", "couldn't connect", "could not connect", "failed to connect", "connection refused",
            "network is unreachable", "no route to host", "name or service not known", "no network",
            "connection reset", "urlopen error"})) {
        return FailureCause::NoConnection;
    }
    // "status 5" catches any 5xx written that way, so "HTTP status 503" gives `ServiceError`.
    // "HTTP status 404" falls through to `NotFound`, and "HTTP status 403" reaches `Refused`
    // through "http status".
    if (any({"status 5", "http error 5", "internal server error", "bad gateway", "service unavailable",
            "gateway timeout"})) {
        return FailureCause::ServiceError;
    }
    // This is tested before `Refused` because "http error 404" also contains "http error".
    if (any({"was not found", "not found", "http error 404", "status 404"})) {
        return FailureCause::NotFound;
    }
    if (any({"http status", "http error", "forbidden", "status 4", "bad request"})) {
        return FailureCause::Refused;
    }
    if (any({"invalid data", "parse error", "syntax error", "not valid json", "could not be read",
            "invalid utf"})) {
        return FailureCause::Unreadable;
    }
    return FailureCause::Other;
}

// `ServiceError`, `Refused`, `NotFound`, `TooLarge`, `Unreadable` and `Other` fall to the default
// and count as not service-wide.
bool is_service_wide(FailureCause cause)
{
    switch (cause) {
    case FailureCause::NoConnection:
    case FailureCause::TimedOut:
    case FailureCause::RateLimited:
    case FailureCause::Certificate:
    case FailureCause::ConsentPage:
    case FailureCause::WebPage:
        return true;
    default:
        return false;
    }
}

std::optional<std::string_view> failure_connection_label(FailureCause cause)
{
    switch (cause) {
    case FailureCause::NoConnection:
        return "unreachable";
    case FailureCause::TimedOut:
        return "not answering";
    case FailureCause::RateLimited:
        return "rate limited";
    case FailureCause::ServiceError:
    // An unreadable answer gets the same label as a server error.
    case FailureCause::Unreadable:
        return "service error";
    case FailureCause::Certificate:
        return "blocked: certificate";
    case FailureCause::ConsentPage:
        return "blocked: consent page";
    case FailureCause::WebPage:
        return "blocked: web page";
    case FailureCause::Refused:
        return "refused";
    case FailureCause::NotFound:
    case FailureCause::TooLarge:
    case FailureCause::Other:
        break;
    }
    return std::nullopt;
}

std::string deadline_failure(std::chrono::milliseconds deadline)
{
    // `{:g}` prints 30000 ms as "30" and 1500 ms as "1.5". Its "no answer within" wording is one
    // of the phrases that `failure_cause` maps to `TimedOut`.
    return fmt::format("no answer within {:g} s", std::chrono::duration<double>(deadline).count());
}

} // namespace api
