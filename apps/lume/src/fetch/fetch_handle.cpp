/*
 * Queues requests to the worker, numbering each and routing stream requests to their own lane when
 * one exists, and stops queued work through the shared request scope.
 */
#include "fetch/fetch_handle.hpp"

namespace api {

std::expected<void, SubmitError> FetchHandle::submit(FetchRequest request)
{
    if (request.asked_at == FetchRequest::Clock::time_point {}) {
        request.asked_at = FetchRequest::Clock::now();
    }
    // `submitted` rises only when the send succeeds, so after 5 queued requests a `Full` failure
    // leaves the retry numbered 6 again.
    request.number = submitted + 1;
    const bool stream = streams && std::holds_alternative<FetchRequest::Stream>(request.value);
    auto sent = stream ? streams->try_send(std::move(request)) : requests.try_send(std::move(request));
    if (sent) {
        ++submitted;
        return {};
    }
    return std::unexpected(sent.error().kind == orvo::channel::TrySendErrorKind::Full
            ? SubmitError::Full
            : SubmitError::WorkerEnded);
}

void FetchHandle::stop_running() const
{
    if (scope) {
        // `submitted` is the number of the last request queued, so every request queued so far is
        // stopped.
        scope->stop_up_to(submitted);
    }
}

} // namespace api
