/*
 * Turns an engine stream failure into the two strings the player shows: a short headline and a
 * reason of one or two sentences, chosen by the failure's kind. For the kinds that rest on a
 * server answer, the HTTP status is added to the reason whenever the failure carries one above
 * zero.
 */
#include "orvo/ui/widget/stream_failure_words.hpp"

#include <fmt/format.h>

namespace orvo_ui::widget {

PlayerFailure stream_failure_words(const orvo::media::StreamFailure& failure)
{
    using Kind = orvo::media::StreamFailureKind;
    // "(HTTP 404)" where the server gave a status, for a user who reports it.
    const std::string status = failure.http_status > 0 ? fmt::format(" (HTTP {})", failure.http_status) : "";
    // Each listed kind returns its own pair. Kind::Other breaks out of the switch, so it and any
    // value not listed here fall through to the general message after the switch.
    switch (failure.kind) {
    case Kind::Unreachable:
        return {"Couldn't reach the video server",
            "The connection to it could not be made. Check your internet connection, then try again."};
    case Kind::NotFound:
        // With http_status 404 the detail reads "It answered “not found” (HTTP 404). …"; with a
        // status of 0 the parenthesis is left out entirely.
        return {"The video server doesn't have this video",
            fmt::format("It answered \u201cnot found\u201d{}. The video's address may have expired; trying "
                        "again asks for a new one.",
                status)};
    case Kind::Denied:
        return {"The video server refused this video",
            fmt::format("It answered \u201cforbidden\u201d{}. The video's address may have expired; trying "
                        "again asks for a new one.",
                status)};
    case Kind::Refused:
        return {"The video server refused the request",
            fmt::format("It would not send the video{}. Trying again asks for a new address.", status)};
    case Kind::ServerError:
        return {"The video server ran into a problem",
            fmt::format("It answered with an error of its own{}. Try again in a moment.", status)};
    case Kind::CutOff:
        return {"The connection was cut off",
            "The video server stopped sending the video partway through. Trying again starts it afresh."};
    case Kind::Stalled:
        return {"The video stopped loading",
            "Nothing arrived from the video server for a while. Check your internet connection, then try "
            "again."};
    case Kind::Unplayable:
        return {
            "This video can't be played", "What the video server sent is not a video this player can read."};
    case Kind::Other:
        break;
    }
    // Reached for Kind::Other and for any kind value outside the cases. The detail points to the
    // log because the engine's own text is never shown.
    return {
        "The video stopped playing", "Something went wrong while playing it; the details are in the log."};
}

} // namespace orvo_ui::widget
