/*
 * Turns a full or closed request channel into the application's `SubmitError`.
 */
#include "api/fetch_handle.hpp"

namespace api {

std::expected<void, SubmitError> FetchHandle::submit(FetchRequest request)
{
    auto sent = requests.try_send(std::move(request));
    if (sent) {
        return {};
    }
    // Only a full queue is `Full`. Any other send failure is taken to mean that the worker is
    // gone.
    return std::unexpected(sent.error().kind == orvo::channel::TrySendErrorKind::Full
            ? SubmitError::Full
            : SubmitError::WorkerEnded);
}

} // namespace api
