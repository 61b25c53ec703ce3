#include "fetch/fetch_session.hpp"

#include "backend/interleave.hpp"
#include "fetch/failure_cause.hpp"
#include "fetch/worker_replies.hpp"
#include "orvo/base/debug.hpp"
#include "orvo/base/text.hpp"

#include <fmt/format.h>

#include <array>
#include <chrono>
#include <map>
#include <unordered_set>

namespace api {
namespace {

constexpr std::array<std::string_view, 6> kPopularTopics {
    "news", "music", "gaming", "technology", "sports", "science"};

std::string normalised_name(std::string_view name)
{
    return orvo::text::to_lower(orvo::text::trim(name));
}

// Gives every video without a channel avatar the one that the enrichment search knows for
// its channel id, else for its channel name.
void fill_avatars(std::vector<model::Video>& videos, const SearchItems& items)
{
    std::map<std::string, std::string, std::less<>> by_id;
    std::map<std::string, std::string, std::less<>> by_name;
    const auto learn = [&](const std::string& id, std::string_view name, const std::string& avatar) {
        if (!id.empty()) {
            by_id.emplace(id, avatar);
        }
        by_name.emplace(normalised_name(name), avatar);
    };
    for (const model::Video& video : items.videos) {
        if (!video.channel_avatar_url.empty()) {
            learn(video.channel_id, video.channel_name, video.channel_avatar_url);
        }
    }
    for (const model::Channel& channel : items.channels) {
        if (!channel.avatar_url.empty()) {
            learn(channel.id, channel.name, channel.avatar_url);
        }
    }
    for (model::Video& video : videos) {
        if (!video.channel_avatar_url.empty()) {
            continue;
        }
        if (const auto found = by_id.find(video.channel_id); found != by_id.end()) {
            video.channel_avatar_url = found->second;
        } else if (const auto named = by_name.find(normalised_name(video.channel_name));
                   named != by_name.end()) {
            video.channel_avatar_url = named->second;
        }
    }
}

// The reply with the failure's text and cause, when there is a failure.
template<class Reply> Reply failed_reply(Reply reply, const std::optional<backend::BackendError>& failure)
{
    if (failure) {
        reply.error = failure->message;
        reply.cause = failure->cause;
    }
    return reply;
}

} // namespace

FetchSession::FetchSession(
    orvo::channel::Sender<FetchReply> replies, FetchWorkerSetup setup, CommunityLookups community)
    : replies_(std::move(replies))
    , setup_(std::move(setup))
    , community_(std::move(community))
    , deadline_(std::make_unique<RequestDeadline>(setup_.scope))
{ }

std::optional<FetchSession> FetchSession::start(
    orvo::channel::Sender<FetchReply> replies, FetchWorkerSetup setup, std::optional<StreamQueue> streams)
{
    auto community = CommunityLookups::start(replies, setup.endpoints, setup.community_timeout);
    if (!community) {
        return std::nullopt;
    }
    FetchSession session(std::move(replies), std::move(setup), std::move(*community));
    if (auto probed = session.setup_.backends.probe_yt_dlp()) {
        session.primary_ = std::move(*probed);
        session.note(fmt::format("live backend ready: {}", session.primary_->name()));
    } else {
        session.note(fmt::format("yt-dlp unavailable ({}); falling back to skimmer", probed.error()));
        if (auto live = session.setup_.backends.new_live()) {
            session.primary_ = std::move(*live);
            session.primary_is_live_ = true;
            session.note(fmt::format("live backend ready (fallback): {}", session.primary_->name()));
        } else {
            session.note(
                fmt::format("live backend unavailable ({}); no live catalogue available", live.error()));
        }
    }
    session.send(FetchReply::Connection {session.primary_ ? "connecting…" : "offline", false});
    if (streams) {
        session.stream_lane_ = std::make_unique<StreamLane>(session.primary_, session.setup_.endpoints,
            session.setup_.scope, session.setup_.request_deadline, session.replies_, std::move(*streams));
    }
    return session;
}

void FetchSession::serve(FetchRequest request, std::stop_token stop, std::uint64_t number)
{
    stop_ = std::move(stop);
    serving_ = number;
    // A request stopped while it waited is of no use to anyone.
    if (stopped()) {
        return;
    }
    // Whatever backends a request tries, it answers within its deadline, counted from the
    // user's ask: the time it waited behind other requests is spent too. The community
    // lookups of an enrichment keep their own, shorter time-outs.
    const bool bounded = number != 0 && !std::holds_alternative<FetchRequest::Enrich>(request.value);
    if (bounded) {
        const auto now = std::chrono::steady_clock::now();
        const auto asked = request.asked_at == FetchRequest::Clock::time_point {} ? now : request.asked_at;
        const auto due = asked + setup_.request_deadline;
        if (due <= now) {
            // Its time ran out in the queue: it asks no backend and ends with its failure.
            if (setup_.scope) {
                setup_.scope->expire(number);
            }
        } else {
            deadline_->arm(number, due);
        }
    }
    struct Dispatch {
        FetchSession& session;
        void operator()(const FetchRequest::Enrich& r) const { session.enrich(r.video_id); }
        void operator()(const FetchRequest::Search& r) const { session.search(r.query); }
        void operator()(const FetchRequest::Trending&) const { session.trending(); }
        void operator()(const FetchRequest::Video& r) const { session.video(r); }
        void operator()(const FetchRequest::Channel& r) const { session.channel(r.reference); }
        void operator()(const FetchRequest::Playlist& r) const { session.playlist(r.reference); }
        void operator()(const FetchRequest::Stream& r) const { session.stream(r.video_id); }
    };
    std::visit(Dispatch {*this}, request.value);
    if (bounded) {
        deadline_->disarm();
    }
}

bool FetchSession::stopped() const
{
    return stop_.stop_requested() && !expired();
}

bool FetchSession::expired() const
{
    return setup_.scope && setup_.scope->expired(serving_);
}

backend::BackendError FetchSession::failure_text(backend::BackendError failure) const
{
    if (expired()) {
        return backend::BackendError {deadline_failure(setup_.request_deadline), FailureCause::TimedOut};
    }
    return failure;
}

void FetchSession::enrich(const std::string& video_id)
{
    // The lookups run beside the worker: the page asked for next does not wait for them.
    community_.enrich(video_id, serving_, stop_);
}

void FetchSession::search(const std::string& query)
{
    std::vector<model::Video> videos;
    // Why the primary backend gave no answer; none when it answered, even with nothing.
    std::optional<backend::BackendError> failure;
    bool said_live = false;
    if (auto answer
        = serve_backend_query(primary_.get(), backend::BackendQuery::Search {query}, replies_, stop_)) {
        if (auto* found = std::get_if<backend::BackendResult::Videos>(&answer->value)) {
            live_status(true);
            said_live = true;
            videos = std::move(found->videos);
        }
    } else {
        failure = failure_text(std::move(answer.error()));
    }
    // What the primary backend found is the answer, shown at once: the enrichment only adds
    // to it, whenever it comes and whether or not it comes at all.
    const bool answered = !videos.empty();
    if (answered) {
        send(FetchReply::Search {query, videos, {}, {}});
    }
    // A query the live service failed as the primary source is not asked of it again in the
    // same request: its failure stands.
    LiveCatalogue* live = failure && primary_is_live_ ? nullptr : enrichment();
    if (live == nullptr) {
        if (!answered) {
            failed(failure);
            send(failed_reply(FetchReply::Search {query, {}, {}, {}}, failure));
        }
        return;
    }
    auto items = live->search_items(query);
    if (!items) {
        note(fmt::format("search enrich: {}", items.error()));
        if (!answered) {
            // Only when neither source answered is the search a failure rather than "no results".
            std::optional<backend::BackendError> error;
            if (failure) {
                error = failure_text(std::move(items.error()));
                failed(error);
            }
            send(failed_reply(FetchReply::Search {query, {}, {}, {}}, error));
        }
        return;
    }
    if (!said_live) {
        live_status(true);
    }
    fill_avatars(videos, *items);
    if (videos.empty()) {
        videos = std::move(items->videos);
    }
    FetchReply::Search reply {
        query, std::move(videos), std::move(items->channels), std::move(items->playlists)};
    reply.enrichment = answered;
    send(std::move(reply));
}

void FetchSession::trending()
{
    LiveCatalogue* live = enrichment();
    backend::BackendError failure {"the trending feed was empty"};
    if (auto answer
        = serve_backend_query(primary_.get(), backend::BackendQuery::Trending {}, replies_, stop_)) {
        if (auto* found = std::get_if<backend::BackendResult::Videos>(&answer->value);
            found && !found->videos.empty()) {
            send(FetchReply::Trending {std::move(found->videos)});
            send(FetchReply::Connection {"live · trending", true});
            return;
        }
    } else {
        failure = std::move(answer.error());
    }
    const backend::Backend* source = live != nullptr ? live : primary_.get();
    if (source == nullptr) {
        live_status(false);
        send(failed_reply(FetchReply::Trending {}, failure_text(std::move(failure))));
        return;
    }
    std::vector<model::Video> feed = popular_feed(*source, failure);
    if (feed.empty()) {
        // Offline only when the service could not be reached.
        failure = failure_text(std::move(failure));
        failed(failure);
        send(failed_reply(FetchReply::Trending {}, failure));
        return;
    }
    note(fmt::format(
        "dedicated trending endpoint retired — composed real popular feed ({} videos, view-sorted "
        "across {} topics)",
        feed.size(), kPopularTopics.size()));
    send(FetchReply::Trending {std::move(feed)});
    send(FetchReply::Connection {"live · popular", true});
}

std::vector<model::Video> FetchSession::popular_feed(
    const backend::Backend& source, backend::BackendError& failure)
{
    std::vector<std::vector<model::Video>> lists;
    for (const std::string_view topic : kPopularTopics) {
        // A request that is stopped or out of time asks nothing more.
        if (stop_.stop_requested()) {
            break;
        }
        auto answer = source.popular_search(topic);
        if (!answer) {
            note(fmt::format("popular seed {}: {}", orvo::debug::debug_string(topic), answer.error()));
            failure = answer.error();
            // A service that cannot be reached, is too slow, limits us or is blocked answers
            // the other topics no better: asking them would only add to its load. Any other
            // failure may be the topic's own.
            if (is_service_wide(failure.cause)) {
                break;
            }
            continue;
        }
        if (auto* found = std::get_if<backend::BackendResult::Videos>(&answer->value);
            found && !found->videos.empty()) {
            lists.push_back(std::move(found->videos));
        }
    }
    std::vector<model::Video> merged = backend::interleave(std::move(lists));
    // The topics overlap; a video keeps the place of its first appearance.
    std::unordered_set<std::string> seen;
    std::erase_if(merged, [&seen](const model::Video& video) { return !seen.insert(video.id).second; });
    return merged;
}

void FetchSession::video(const FetchRequest::Video& request)
{
    const std::string& video_id = request.video_id;
    // The video's own details come first: its page shows them as soon as they are in, and
    // what the service suggests beside it and the comments follow. A page shown again asks
    // only for the parts it lacks.
    if (request.parts.details) {
        auto answer
            = serve_backend_query(primary_.get(), backend::BackendQuery::Video {video_id}, replies_, stop_);
        if (!answer) {
            auto why = failure_text(std::move(answer.error()));
            failed(why);
            model::Video asked;
            asked.id = video_id;
            send(failed_reply(FetchReply::Video {std::move(asked), {}}, why));
            return;
        }
        auto* found = std::get_if<backend::BackendResult::Video>(&answer->value);
        if (found == nullptr) {
            model::Video asked;
            asked.id = video_id;
            send(
                FetchReply::Video {std::move(asked), {}, "the video service gave no details for this video"});
            return;
        }
        live_status(true);
        send(FetchReply::Video {std::move(found->video), {}});
    }

    if (request.parts.related) {
        if (auto related = serve_backend_query(
                primary_.get(), backend::BackendQuery::Related {video_id}, replies_, stop_)) {
            std::vector<model::Video> videos;
            if (auto* listed = std::get_if<backend::BackendResult::Videos>(&related->value)) {
                videos = std::move(listed->videos);
            }
            send(FetchReply::Related {video_id, std::move(videos)});
        } else {
            auto why = failure_text(std::move(related.error()));
            failed(why);
            send(failed_reply(FetchReply::Related {video_id, {}}, why));
        }
    }
    if (!request.parts.comments) {
        return;
    }
    // Comments always come from the live service, whichever backend is primary. Their part
    // of the page always ends: with the comments, with none, or with why there are none.
    LiveCatalogue* live = enrichment();
    if (live == nullptr) {
        send(FetchReply::Comments {video_id, {}, std::string(kNoCommentsSourceText)});
        return;
    }
    auto comments = live->comments(video_id);
    if (!comments) {
        note(fmt::format("comments: {}", comments.error()));
        auto why = failure_text(std::move(comments.error()));
        // The comments come from the live service whatever the source is: their failure says
        // nothing of the source the chip stands for unless the live service is that source.
        if (primary_is_live_) {
            failed(why);
        }
        send(failed_reply(FetchReply::Comments {video_id, {}}, why));
        return;
    }
    send(FetchReply::Comments {video_id, std::move(*comments)});
}

void FetchSession::channel(const std::string& reference)
{
    auto answer
        = serve_backend_query(primary_.get(), backend::BackendQuery::Channel {reference}, replies_, stop_);
    backend::BackendError why;
    if (answer) {
        if (auto* found = std::get_if<backend::BackendResult::Channel>(&answer->value)) {
            live_status(true);
            send(FetchReply::Channel {std::move(found->channel), std::move(found->uploads)});
            return;
        }
        why = backend::BackendError {"the video service gave no channel for this address"};
    } else {
        why = failure_text(std::move(answer.error()));
        failed(why);
    }
    model::Channel asked;
    asked.id = reference;
    send(failed_reply(FetchReply::Channel {std::move(asked), {}}, why));
}

void FetchSession::playlist(const std::string& reference)
{
    std::optional<backend::PlaylistContents> found;
    // Why the last source asked found nothing.
    backend::BackendError failure {std::string(kNoBackendText)};
    if (primary_) {
        if (auto answer = primary_->playlist(reference)) {
            found = std::move(*answer);
        } else {
            failure = std::move(answer.error());
        }
    }
    if (!found && !expired()) {
        if (LiveCatalogue* live = enrichment()) {
            if (auto answer = live->fetch_playlist(reference)) {
                found = std::move(*answer);
            } else {
                failure = std::move(answer.error());
            }
        }
    }
    if (!found) {
        note(fmt::format("playlist {}: unavailable", reference));
        auto why = failure_text(std::move(failure));
        failed(why);
        model::Playlist asked;
        asked.id = reference;
        send(failed_reply(FetchReply::Playlist {std::move(asked), {}}, why));
        return;
    }
    live_status(true);
    send(FetchReply::Playlist {std::move(found->playlist), std::move(found->videos)});
}

void FetchSession::stream(const std::string& video_id)
{
    auto found = find_stream(primary_.get(), setup_.endpoints, video_id, stop_);
    if (!found) {
        if (expired()) {
            send(failed_reply(FetchReply::Stream {video_id, {}, {}, false}, failure_text({})));
            return;
        }
        note(std::string(kNoStreamNote));
        send(FetchReply::Stream {video_id, {}, {}, false, std::string(kNoStreamText)});
        return;
    }
    note(stream_note(*found));
    send(std::move(*found));
}

LiveCatalogue* FetchSession::enrichment()
{
    if (!enrichment_tried_) {
        enrichment_tried_ = true;
        enrichment_ = try_live_backend(setup_.backends, replies_);
    }
    return enrichment_.get();
}

void FetchSession::note(std::string text)
{
    send(FetchReply::Note {std::move(text)});
}

void FetchSession::failed(const std::optional<backend::BackendError>& reason)
{
    if (!reason || stopped()) {
        return;
    }
    if (const auto label = failure_connection_label(reason->cause)) {
        send(FetchReply::Connection {std::string(*label), false});
    } else if (reason->cause == FailureCause::NotFound || reason->cause == FailureCause::TooLarge) {
        // The service answered, about the one thing asked: it is there and serving.
        send_live_status(replies_, true);
    }
}

void FetchSession::live_status(bool live)
{
    if (!stopped()) {
        send_live_status(replies_, live);
    }
}

void FetchSession::send(FetchReply reply)
{
    // What a stopped request found is shown nowhere: the screen that asked was left.
    if (stopped()) {
        return;
    }
    if (!std::holds_alternative<FetchReply::Connection>(reply.value)) {
        reply.request = serving_;
    }
    send_reply(replies_, std::move(reply));
}

} // namespace api
