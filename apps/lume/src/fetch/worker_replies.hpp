#pragma once

#include "backend/backend.hpp"
#include "fetch/backend_factory.hpp"
#include "fetch/fetch_reply.hpp"
#include "fetch/live_catalogue.hpp"
#include "orvo/runtime/channel/sender.hpp"

#include <expected>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>

// How the fetch worker answers: the backend queries and live-service starts whose failures
// become notes, the connection status, and the one way a reply is sent.
namespace api {

// Runs one query on the primary backend. With no primary backend it answers the error
// kNoBackendText without a note; a failure becomes the note "live {query:?}: {error}" (none
// once `stop` is asked to stop) and answers the error with its cause.
inline constexpr std::string_view kNoBackendText
    = "no content backend is available (yt-dlp and the live service both failed to start)";
[[nodiscard]] std::expected<backend::BackendResult, backend::BackendError> serve_backend_query(
    const backend::Backend* primary, backend::BackendQuery query, orvo::channel::Sender<FetchReply>& replies,
    const std::stop_token& stop = {});

// Why a video's comments cannot come: the live service, their only source, did not start.
inline constexpr std::string_view kNoCommentsSourceText
    = "the live service, which has the comments, is unavailable";

// Sends `Connection` "live (skimmer)" (live) or "offline — no live data" (not live).
void send_live_status(orvo::channel::Sender<FetchReply>& replies, bool live);

// Builds a live backend; on failure sends the note "skimmer enrichment unavailable ({})"
// and answers none.
[[nodiscard]] std::unique_ptr<LiveCatalogue> try_live_backend(
    BackendFactory& factory, orvo::channel::Sender<FetchReply>& replies);

// Sends one reply, waiting while the queue is full. A reply the application can no longer
// take is dropped.
void send_reply(orvo::channel::Sender<FetchReply>& replies, FetchReply reply);

} // namespace api
