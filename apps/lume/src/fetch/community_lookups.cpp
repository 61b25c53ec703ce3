/*
 * Runs each video's community lookups on a lazily started pool of threads that share one `Shared`
 * block: `start` builds an HTTP client whose transfers end when the `ending` stop source fires,
 * `enrich` turns one video into three `Lookup`s, and `queue` starts missing threads, trims the
 * waiting deque and wakes a thread. Each pool thread loops in `serve`, taking lookups from the
 * deque under the mutex and running them outside it, and every reply passes through `answer`,
 * which drops it if its request or the pool was stopped. The destructor fires the stop source,
 * closes and empties the deque, then joins the threads against one shared deadline.
 */
#include "fetch/community_lookups.hpp"

#include "community/branding.hpp"
#include "community/dislikes.hpp"
#include "community/logger.hpp"
#include "community/segments.hpp"
#include "fetch/fetch_worker_setup.hpp"
#include "fetch/worker_replies.hpp"
#include "orvo/net/http/client_builder.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

namespace api {

namespace {

constexpr std::string_view kThreadName = "lume-community";

} // namespace

std::optional<CommunityLookups> CommunityLookups::start(orvo::channel::Sender<FetchReply> replies,
    model::ServiceEndpoints endpoints, std::chrono::milliseconds timeout)
{
    // The client is built on this source's token, so `request_stop` in the destructor also cuts
    // off transfers already under way, not just waiting ones.
    std::stop_source ending;
    auto client = orvo::net::http::blocking_client()
                      .user_agent(std::string(kFetchUserAgent))
                      .timeout(timeout)
                      .stop_with(ending.get_token())
                      .build();
    if (!client) {
        return std::nullopt;
    }
    // Shared is held by `shared_ptr` because each thread's lambda keeps its own copy, so the block
    // stays alive for a thread the destructor gives up on.
    return CommunityLookups(std::make_shared<Shared>(
        std::move(replies), std::move(endpoints), std::move(*client), std::move(ending)));
}

CommunityLookups::Shared::Shared(orvo::channel::Sender<FetchReply> replies, model::ServiceEndpoints endpoints,
    orvo::net::http::Client client, std::stop_source ending)
    : replies(std::move(replies))
    , endpoints(std::move(endpoints))
    , client(std::move(client))
    , ending(std::move(ending))
{ }

CommunityLookups::CommunityLookups(std::shared_ptr<Shared> shared)
    : shared_(std::move(shared))
{ }

CommunityLookups::~CommunityLookups()
{
    // A moved-from object has a null `shared_` and owns no threads, so it has nothing to end.
    if (!shared_) {
        return;
    }
    // Every transfer ends at once, and what still waits is never started.
    shared_->ending.request_stop();
    {
        std::lock_guard lock(shared_->mutex);
        shared_->closed = true;
        shared_->waiting.clear();
    }
    shared_->wake.notify_all();
    // All joins share one deadline: if the first join takes 1500 ms, the second gets at most 500
    // ms and the third gets 0, so the total wait stays within `kEndWait`.
    const auto due = std::chrono::steady_clock::now() + kEndWait;
    for (const auto& worker : workers_) {
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(due - std::chrono::steady_clock::now());
        if (!worker->join_within(std::max(left, std::chrono::milliseconds(0)))) {
            logger()->warn("a community lookup did not end in time; it ends with the program");
        }
    }
}

void CommunityLookups::Shared::answer(const Lookup& lookup, FetchReply reply) const
{
    if (lookup.stop.stop_requested() || ending.stop_requested()) {
        return;
    }
    reply.request = lookup.request;
    auto sender = replies;
    send_reply(sender, std::move(reply));
}

void CommunityLookups::Shared::serve()
{
    while (true) {
        Lookup lookup;
        {
            std::unique_lock lock(mutex);
            // `closed` is checked before the deque, so a thread woken for shutdown returns even if
            // lookups are still queued.
            wake.wait(lock, [this] { return closed || !waiting.empty(); });
            if (closed) {
                return;
            }
            lookup = std::move(waiting.front());
            waiting.pop_front();
        }
        // A lookup whose request was stopped while it waited is skipped without any reply.
        if (lookup.stop.stop_requested()) {
            continue;
        }
        // The lookup runs outside the lock, so other threads can take lookups and `queue` can add
        // to the deque meanwhile.
        answer(lookup, lookup.run(client, endpoints));
    }
}

bool CommunityLookups::start_threads()
{
    // This runs on every `queue` call, so threads that failed to start are retried later; after a
    // failed spawn the pool works with the threads it already has.
    while (workers_.size() < kThreads) {
        auto started
            = orvo::spawn_worker_thread(std::string(kThreadName), [shared = shared_] { shared->serve(); });
        if (!started) {
            logger()->warn("could not start a community lookup thread: {}", started.error().message);
            break;
        }
        workers_.push_back(std::move(*started));
    }
    return !workers_.empty();
}

void CommunityLookups::queue(Lookup lookup)
{
    if (!start_threads()) {
        // No thread to hand it to: it runs here, bounded by the lookups' time-out.
        if (!lookup.stop.stop_requested()) {
            // Without a thread, the lookup runs synchronously on the caller's thread, which is the
            // fetch worker.
            shared_->answer(lookup, lookup.run(shared_->client, shared_->endpoints));
        }
        return;
    }
    std::optional<Lookup> dropped;
    {
        std::lock_guard lock(shared_->mutex);
        // Stopped lookups are purged first so they do not count toward the cap and push out
        // lookups that are still wanted.
        std::erase_if(shared_->waiting, [](const Lookup& waiting) { return waiting.stop.stop_requested(); });
        // With 24 already waiting, the oldest is taken out and the new one appended, so the deque
        // stays at 24.
        if (shared_->waiting.size() >= kQueuedLookups) {
            dropped = std::move(shared_->waiting.front());
            shared_->waiting.pop_front();
        }
        shared_->waiting.push_back(std::move(lookup));
    }
    shared_->wake.notify_one();
    if (dropped) {
        // The dropped note is sent outside the lock, and `answer` suppresses it if the dropped
        // lookup's request was already stopped.
        shared_->answer(*dropped,
            FetchReply::Note {fmt::format("{}: dropped, too many lookups were waiting", dropped->service)});
    }
}

void CommunityLookups::enrich(const std::string& video_id, std::uint64_t request, const std::stop_token& stop)
{
    // Each lambda captures its own copy of `video_id`, because it runs after this call returns; a
    // failure becomes a Note prefixed with the service name.
    queue(Lookup {"SponsorBlock", request, stop,
        [video_id](
            const orvo::net::http::Client& client, const model::ServiceEndpoints& endpoints) -> FetchReply {
            if (auto segments = fetch_segments(client, video_id, endpoints)) {
                return FetchReply::Segments {video_id, std::move(*segments)};
            } else {
                return FetchReply::Note {fmt::format("SponsorBlock: {}", segments.error())};
            }
        }});
    queue(Lookup {"DeArrow", request, stop,
        [video_id](
            const orvo::net::http::Client& client, const model::ServiceEndpoints& endpoints) -> FetchReply {
            if (auto branding = fetch_branding(client, video_id, endpoints)) {
                return FetchReply::Branding {
                    video_id, std::move(branding->title), std::move(branding->thumbnail_url)};
            } else {
                return FetchReply::Note {fmt::format("DeArrow: {}", branding.error())};
            }
        }});
    queue(Lookup {"Dislikes", request, stop,
        [video_id](
            const orvo::net::http::Client& client, const model::ServiceEndpoints& endpoints) -> FetchReply {
            if (auto dislikes = fetch_dislikes(client, video_id, endpoints)) {
                return FetchReply::Dislikes {video_id, *dislikes};
            } else {
                return FetchReply::Note {fmt::format("Dislikes: {}", dislikes.error())};
            }
        }});
}

} // namespace api
