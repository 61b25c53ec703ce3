#pragma once

#include "backend/backend.hpp"
#include "fetch/community_lookups.hpp"
#include "fetch/fetch_reply.hpp"
#include "fetch/fetch_request.hpp"
#include "fetch/fetch_worker_setup.hpp"
#include "fetch/live_catalogue.hpp"
#include "fetch/request_deadline.hpp"
#include "fetch/stream_lane.hpp"
#include "orvo/runtime/channel/receiver.hpp"
#include "orvo/runtime/channel/sender.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace api {

// Everything one fetch worker owns, and how it serves each kind of request. Lives on the
// worker thread only.
class FetchSession {
public:
    // Builds the community lookups and the primary backend, reporting each step as a note,
    // then sends the first connection state; with `streams`, starts the stream lane that
    // serves what comes there. Fails only when the lookups' HTTP client cannot be built.
    [[nodiscard]] static std::optional<FetchSession> start(orvo::channel::Sender<FetchReply> replies,
        FetchWorkerSetup setup, std::optional<StreamQueue> streams = std::nullopt);

    // Serves request number `number` to the end; every outcome is sent as replies that
    // carry that number. Once `stop` is asked to stop, its live queries return at once and
    // it sends nothing more; a request stopped before it starts is not served at all.
    void serve(FetchRequest request, std::stop_token stop = {}, std::uint64_t number = 0);

private:
    FetchSession(
        orvo::channel::Sender<FetchReply> replies, FetchWorkerSetup setup, CommunityLookups community);

    void enrich(const std::string& video_id);
    void search(const std::string& query);
    void trending();
    void video(const FetchRequest::Video& request);
    void channel(const std::string& reference);
    void playlist(const std::string& reference);
    void stream(const std::string& video_id);

    // The enrichment backend, built on first use; none when it could not be built.
    LiveCatalogue* enrichment();
    // The popular feed composed from topic searches, one each; a topic's failure is
    // noted and kept in `failure` (the last one wins). It asks every topic but stops after a
    // failure that says the whole service cannot serve now (`is_service_wide`).
    [[nodiscard]] std::vector<model::Video> popular_feed(
        const backend::Backend& source, backend::BackendError& failure);
    void note(std::string text);
    // Tells the status chip what a failure says of the service as a whole, when it says
    // anything (`failure_connection_label`); a later success clears it.
    void failed(const std::optional<backend::BackendError>& reason);
    // Sends the connection state, unless the request was stopped.
    void live_status(bool live);
    // Whether the request's owner stopped it: it then sends nothing more.
    [[nodiscard]] bool stopped() const;
    // Whether the request's time ran out: it then ends with a failure that says so.
    [[nodiscard]] bool expired() const;
    // Why a request found nothing: `failure`, or that its time ran out.
    [[nodiscard]] backend::BackendError failure_text(backend::BackendError failure) const;
    void send(FetchReply reply);

    orvo::channel::Sender<FetchReply> replies_;
    FetchWorkerSetup setup_;
    // Shared with the stream lane, which asks it for sources only.
    std::shared_ptr<backend::Backend> primary_;
    // Whether the primary backend is the live service (yt-dlp could not run).
    bool primary_is_live_ = false;
    bool enrichment_tried_ = false;
    std::unique_ptr<LiveCatalogue> enrichment_;
    // Last, so that they end first: the lookups stop and their threads are joined, and the
    // deadline's timer ends.
    CommunityLookups community_;
    std::unique_ptr<StreamLane> stream_lane_;
    std::unique_ptr<RequestDeadline> deadline_;
    std::stop_token stop_; // of the request being served
    std::uint64_t serving_ = 0; // the number of the request being served
};

} // namespace api
