/*
 * Helpers through which the fetch worker answers. Every reply goes out through `send_reply`, which
 * ignores a failed send. The query and live-start helpers turn failures into notes before handing
 * the failure back.
 */
#include "fetch/worker_replies.hpp"

#include "orvo/base/debug.hpp"

#include <fmt/format.h>

namespace api {

std::expected<backend::BackendResult, backend::BackendError> serve_backend_query(
    const backend::Backend* primary, backend::BackendQuery query, orvo::channel::Sender<FetchReply>& replies,
    const std::stop_token& stop)
{
    if (primary == nullptr) {
        // Unlike a failed query, this case sends no note.
        return std::unexpected(backend::BackendError {std::string(kNoBackendText)});
    }
    // The description is taken first because `query` is moved into the backend call on the next
    // line.
    std::string described = orvo::debug::debug_string(query);
    auto answer = primary->query(std::move(query));
    if (!answer) {
        // A stopped request is of no interest to anyone any more.
        if (!stop.stop_requested()) {
            send_reply(replies, FetchReply::Note {fmt::format("live {}: {}", described, answer.error())});
        }
        return std::unexpected(std::move(answer.error()));
    }
    return std::move(*answer);
}

void send_live_status(orvo::channel::Sender<FetchReply>& replies, bool live)
{
    send_reply(replies, FetchReply::Connection {live ? "live (skimmer)" : "offline — no live data", live});
}

std::unique_ptr<LiveCatalogue> try_live_backend(
    BackendFactory& factory, orvo::channel::Sender<FetchReply>& replies)
{
    // A factory error becomes a note plus a null catalogue, and the caller carries on without the
    // live service.
    auto built = factory.new_live();
    if (!built) {
        send_reply(
            replies, FetchReply::Note {fmt::format("skimmer enrichment unavailable ({})", built.error())});
        return nullptr;
    }
    return std::move(*built);
}

void send_reply(orvo::channel::Sender<FetchReply>& replies, FetchReply reply)
{
    // A failed send means the application is gone; the worker ends with its next receive.
    static_cast<void>(replies.send(std::move(reply)));
}

} // namespace api
