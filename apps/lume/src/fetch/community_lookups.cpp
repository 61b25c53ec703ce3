#include "fetch/community_lookups.hpp"

#include "community/branding.hpp"
#include "community/dislikes.hpp"
#include "community/logger.hpp"
#include "community/segments.hpp"
#include "fetch/fetch_worker_setup.hpp"
#include "fetch/worker_replies.hpp"
#include "orvo/net/http/client_builder.hpp"

#include <fmt/format.h>

namespace api {
std::optional<CommunityLookups> CommunityLookups::start(orvo::channel::Sender<FetchReply> replies,
    model::ServiceEndpoints endpoints, std::chrono::milliseconds timeout)
{
    std::stop_source ending;
    auto client = orvo::net::http::blocking_client()
                      .user_agent(std::string(kFetchUserAgent))
                      .timeout(timeout)
                      .stop_with(ending.get_token())
                      .build();
    if (!client) {
        return std::nullopt;
    }
    return CommunityLookups(std::make_shared<Shared>(
        Shared {std::move(replies), std::move(endpoints), std::move(*client), std::move(ending)}));
}

CommunityLookups::CommunityLookups(std::shared_ptr<Shared> shared)
    : shared_(std::move(shared))
{ }

CommunityLookups::~CommunityLookups()
{
    if (shared_) {
        // Every transfer ends at once; the threads join as the jobs go.
        shared_->ending.request_stop();
    }
}

void CommunityLookups::launch(std::move_only_function<void(const Shared&)> lookup)
{
    std::erase_if(jobs_, [](const Job& job) { return job.done->load(); });
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::jthread thread([shared = shared_, done, lookup = std::move(lookup)]() mutable {
        lookup(*shared);
        done->store(true);
    });
    jobs_.push_back(Job {std::move(thread), std::move(done)});
}

void CommunityLookups::enrich(const std::string& video_id, std::uint64_t request, const std::stop_token& stop)
{
    // A lookup's answer or failure goes out unless its request was stopped meanwhile.
    const auto answer = [request, stop](const Shared& shared, FetchReply reply) {
        if (stop.stop_requested() || shared.ending.stop_requested()) {
            return;
        }
        reply.request = request;
        auto replies = shared.replies;
        send_reply(replies, std::move(reply));
    };
    launch([video_id, answer](const Shared& shared) {
        if (auto segments = fetch_segments(shared.client, video_id, shared.endpoints)) {
            answer(shared, FetchReply::Segments {video_id, std::move(*segments)});
        } else {
            answer(shared, FetchReply::Note {fmt::format("SponsorBlock: {}", segments.error())});
        }
    });
    launch([video_id, answer](const Shared& shared) {
        if (auto branding = fetch_branding(shared.client, video_id, shared.endpoints)) {
            answer(shared,
                FetchReply::Branding {
                    video_id, std::move(branding->title), std::move(branding->thumbnail_url)});
        } else {
            answer(shared, FetchReply::Note {fmt::format("DeArrow: {}", branding.error())});
        }
    });
    launch([video_id, answer](const Shared& shared) {
        if (auto dislikes = fetch_dislikes(shared.client, video_id, shared.endpoints)) {
            answer(shared, FetchReply::Dislikes {video_id, *dislikes});
        } else {
            answer(shared, FetchReply::Note {fmt::format("Dislikes: {}", dislikes.error())});
        }
    });
}

} // namespace api
