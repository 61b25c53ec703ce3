#pragma once

#include "backend/backend.hpp"
#include "backend/request_scope.hpp"
#include "fetch/fetch_reply.hpp"
#include "fetch/fetch_request.hpp"
#include "model/service_endpoints.hpp"
#include "orvo/runtime/channel/receiver.hpp"
#include "orvo/runtime/channel/sender.hpp"
#include "orvo/runtime/worker_thread.hpp"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

namespace api {

inline constexpr std::size_t kStreamQueueCapacity = 8;

// The note of a stream that could not be found, and what the player says of it.
inline constexpr std::string_view kNoStreamNote
    = "could not resolve a playable stream (no Invidious instance served bytes, and no direct URL was "
      "available)";
inline constexpr std::string_view kNoStreamText
    = "Neither the video source nor a proxy instance offered a stream that can be played.";

// A video's stream: the primary backend's source when it gives one with an address, else
// one the stream proxy finds among `endpoints`' instances; none when neither has one or
// `stop` stops the search. Blocks the calling thread.
[[nodiscard]] std::optional<FetchReply::Stream> find_stream(const backend::Backend* primary,
    const model::ServiceEndpoints& endpoints, const std::string& video_id, const std::stop_token& stop);

// The note that names a found stream: "stream: {quality} {video+audio|video only} [{host}]".
[[nodiscard]] std::string stream_note(const FetchReply::Stream& stream);

// The stream lane's queue as the worker holds it: the receiving end, and a sender the
// worker ends the lane with.
struct StreamQueue {
    orvo::channel::Receiver<FetchRequest> requests;
    orvo::channel::Sender<FetchRequest> ending;
};

// The streams' own lane beside the fetch worker: a thread ("lume-stream") that serves stream
// requests, and only those, as they come, so that the video the user opened never waits
// behind its page's details, suggestions, comments or creators' avatars, and its deadline
// counts from when its own work starts. The primary backend is shared with the worker: the
// lane only asks it for sources (`Backend::resolve_source`), which may run beside the
// worker's calls. Replies go through the worker's reply channel, numbered like the worker's.
class StreamLane {
public:
    // Starts the thread, which serves what comes to the queue. When it cannot start, the failure is logged
    // and streams queued there are never answered (the application's own deadline then ends them).
    StreamLane(std::shared_ptr<const backend::Backend> primary, model::ServiceEndpoints endpoints,
        std::shared_ptr<backend::RequestScope> scope, std::chrono::milliseconds deadline,
        orvo::channel::Sender<FetchReply> replies, StreamQueue queue);
    // Ends the lane with the worker, whether or not the application still holds its end of
    // the lane's queue: the thread takes the stream it serves to its end (a stopped one ends
    // at once) and then stops. It waits a short while for that; one stuck in a run that
    // cannot be stopped is left to end with the program.
    ~StreamLane();
    StreamLane(const StreamLane&) = delete;
    StreamLane& operator=(const StreamLane&) = delete;

private:
    // Its queue's sender: a request that is not a stream, sent here, ends the lane.
    orvo::channel::Sender<FetchRequest> ending_;
    std::shared_ptr<orvo::WorkerThread> thread_;
};

} // namespace api
