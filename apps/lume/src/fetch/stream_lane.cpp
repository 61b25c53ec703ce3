#include "fetch/stream_lane.hpp"

#include "backend/proxy.hpp"
#include "community/logger.hpp"
#include "fetch/failure_cause.hpp"
#include "fetch/request_deadline.hpp"
#include "fetch/worker_replies.hpp"

#include <fmt/format.h>

#include <variant>

namespace api {
namespace {

// How long the end of the worker waits for the lane.
constexpr std::chrono::milliseconds kLaneEndWait {2000};

// The host part of a stream address for the note: "stream" when it has no scheme.
std::string stream_host(std::string_view url)
{
    const std::string_view before_query = url.substr(0, url.find('?'));
    const auto scheme_end = before_query.find("://");
    if (scheme_end == std::string_view::npos) {
        return "stream";
    }
    std::string_view piece = before_query.substr(scheme_end + 3);
    piece = piece.substr(0, piece.find("://"));
    return std::string(piece.substr(0, piece.find('/')));
}

struct LaneState {
    std::shared_ptr<const backend::Backend> primary;
    model::ServiceEndpoints endpoints;
    std::shared_ptr<backend::RequestScope> scope;
    std::chrono::milliseconds deadline;
    orvo::channel::Sender<FetchReply> replies;
    orvo::channel::Receiver<FetchRequest> requests;

    void run()
    {
        RequestDeadline timer(scope);
        // Anything but a stream is the worker's word that the lane ends.
        while (auto request = requests.recv()) {
            const auto* stream = std::get_if<FetchRequest::Stream>(&request->value);
            if (stream == nullptr) {
                return;
            }
            serve(stream->video_id, request->number, timer);
        }
    }

    void serve(const std::string& video_id, std::uint64_t number, RequestDeadline& timer)
    {
        const std::stop_token stop = scope->begin_beside(number);
        // The deadline counts from here: the lane does nothing else, so nothing has spent it.
        timer.arm(number, std::chrono::steady_clock::now() + deadline);
        auto found = find_stream(primary.get(), endpoints, video_id, stop);
        timer.disarm();
        const bool expired = scope->expired(number);
        // What a stopped request found is shown nowhere: the screen that asked was left.
        if (!stop.stop_requested() || expired) {
            const auto send = [this, number](FetchReply reply) {
                reply.request = number;
                send_reply(replies, std::move(reply));
            };
            if (found) {
                send(FetchReply::Note {stream_note(*found)});
                send(std::move(*found));
            } else if (expired) {
                FetchReply::Stream late {video_id, {}, {}, false, deadline_failure(deadline)};
                late.cause = FailureCause::TimedOut;
                send(std::move(late));
            } else {
                send(FetchReply::Note {std::string(kNoStreamNote)});
                send(FetchReply::Stream {video_id, {}, {}, false, std::string(kNoStreamText)});
            }
        }
        scope->end_beside();
    }
};

} // namespace

std::optional<FetchReply::Stream> find_stream(const backend::Backend* primary,
    const model::ServiceEndpoints& endpoints, const std::string& video_id, const std::stop_token& stop)
{
    if (primary != nullptr) {
        if (auto source = primary->resolve_source(video_id); source && !source->url.empty()) {
            return FetchReply::Stream {
                video_id, std::move(source->url), std::move(source->quality), source->has_audio};
        }
    }
    if (stop.stop_requested()) {
        return std::nullopt;
    }
    backend::proxy::ProbeLimits limits;
    limits.stop = stop;
    auto proxied = backend::proxy::resolve_stream(video_id, backend::proxy::instances(endpoints), limits);
    if (!proxied) {
        return std::nullopt;
    }
    return FetchReply::Stream {
        video_id, std::move(proxied->url), std::move(proxied->quality), proxied->has_audio};
}

std::string stream_note(const FetchReply::Stream& stream)
{
    return fmt::format("stream: {} {} [{}]", stream.quality, stream.has_audio ? "video+audio" : "video only",
        stream_host(stream.url));
}

StreamLane::StreamLane(std::shared_ptr<const backend::Backend> primary, model::ServiceEndpoints endpoints,
    std::shared_ptr<backend::RequestScope> scope, std::chrono::milliseconds deadline,
    orvo::channel::Sender<FetchReply> replies, StreamQueue queue)
    : ending_(std::move(queue.ending))
{
    if (!scope) {
        scope = std::make_shared<backend::RequestScope>();
    }
    auto thread = orvo::spawn_worker_thread("lume-stream",
        [state = LaneState {std::move(primary), std::move(endpoints), std::move(scope), deadline,
             std::move(replies), std::move(queue.requests)}]() mutable { state.run(); });
    if (thread) {
        thread_ = std::move(*thread);
    } else {
        logger()->error("failed to start the lume-stream lane: {}", thread.error().message);
    }
}

StreamLane::~StreamLane()
{
    // A full queue holds streams that were stopped with everything else: the lane runs
    // through them and, without the word to end, waits until the application lets go of it.
    static_cast<void>(ending_.try_send(FetchRequest {FetchRequest::Trending {}}));
    if (thread_ && !thread_->join_within(kLaneEndWait)) {
        logger()->warn(
            "the stream lane did not end within {} ms; it ends with the program", kLaneEndWait.count());
    }
}

} // namespace api
