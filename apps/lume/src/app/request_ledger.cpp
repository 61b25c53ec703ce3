#include "app/request_ledger.hpp"

#include <type_traits>
#include <variant>

namespace app {
namespace {

// Whether the reply is the one that completes a request of the place's kind: the page's own
// content, for a video's page the last of its parts asked. A failed enrichment step sends
// only a note; the dislike count is the last step of an enrichment.
bool answers(const api::FetchReply& reply, const api::FetchRequest& request)
{
    using Reply = api::FetchReply;
    using Request = api::FetchRequest;
    return std::visit(
        [&reply](const auto& asked) -> bool {
            using T = std::decay_t<decltype(asked)>;
            if constexpr (std::is_same_v<T, Request::Search>) {
                return reply.get_if<Reply::Search>() != nullptr;
            } else if constexpr (std::is_same_v<T, Request::Trending>) {
                return reply.get_if<Reply::Trending>() != nullptr;
            } else if constexpr (std::is_same_v<T, Request::Video>) {
                // The page's last part asked; failed details end it there.
                if (const auto* video = reply.get_if<Reply::Video>(); video != nullptr && video->error) {
                    return true;
                }
                if (asked.parts.comments) {
                    return reply.get_if<Reply::Comments>() != nullptr;
                }
                if (asked.parts.related) {
                    return reply.get_if<Reply::Related>() != nullptr;
                }
                return reply.get_if<Reply::Video>() != nullptr;
            } else if constexpr (std::is_same_v<T, Request::Channel>) {
                return reply.get_if<Reply::Channel>() != nullptr;
            } else if constexpr (std::is_same_v<T, Request::Playlist>) {
                return reply.get_if<Reply::Playlist>() != nullptr;
            } else if constexpr (std::is_same_v<T, Request::Stream>) {
                return reply.get_if<Reply::Stream>() != nullptr;
            } else {
                return reply.get_if<Reply::Dislikes>() != nullptr;
            }
        },
        request.value);
}

// Whether the request's place waits on screen for it until its deadline; an enrichment's
// lookups keep their own, shorter time-outs and leave nothing loading.
bool has_deadline(const api::FetchRequest& request)
{
    return !std::holds_alternative<api::FetchRequest::Enrich>(request.value);
}

} // namespace

std::string request_place(const api::FetchRequest& request)
{
    using Request = api::FetchRequest;
    return std::visit(
        [](const auto& asked) -> std::string {
            using T = std::decay_t<decltype(asked)>;
            if constexpr (std::is_same_v<T, Request::Search>) {
                return "search";
            } else if constexpr (std::is_same_v<T, Request::Trending>) {
                return "trending";
            } else if constexpr (std::is_same_v<T, Request::Video>) {
                return "video:" + asked.video_id;
            } else if constexpr (std::is_same_v<T, Request::Enrich>) {
                return "enrich:" + asked.video_id;
            } else if constexpr (std::is_same_v<T, Request::Channel>) {
                return "channel:" + asked.reference;
            } else if constexpr (std::is_same_v<T, Request::Playlist>) {
                return "playlist:" + asked.reference;
            } else {
                return "stream";
            }
        },
        request.value);
}

std::vector<std::uint64_t> RequestLedger::submitted(
    std::uint64_t number, api::FetchRequest request, Hearing hearing)
{
    std::string place = request_place(request);
    // A background request supersedes only background ones: the page asking for the same
    // video is still heard, and asked again on return when it was stopped.
    const bool for_a_page = hearing == Hearing::UntilStopped;
    std::vector<std::uint64_t> superseded;
    std::erase_if(heard_, [&place, for_a_page, &superseded](const auto& entry) {
        const bool gone
            = entry.second.place == place && (for_a_page || entry.second.hearing == Hearing::ToTheEnd);
        if (gone) {
            superseded.push_back(entry.first);
        }
        return gone;
    });
    if (const auto found = stopped_.find(place); for_a_page && found != stopped_.end()) {
        stopped_.erase(found);
    }
    heard_.insert_or_assign(number, Entry {std::move(place), std::move(request), false, hearing});
    return superseded;
}

bool RequestLedger::accepts(const api::FetchReply& reply)
{
    if (reply.request == 0) {
        // Only the worker's news of itself names no request; anything else that names none
        // cannot be told from a stopped or superseded request's answer, and answers nothing.
        return reply.get_if<api::FetchReply::Connection>() != nullptr
            || reply.get_if<api::FetchReply::Note>() != nullptr;
    }
    const auto found = heard_.find(reply.request);
    if (found == heard_.end()) {
        return false;
    }
    if (answers(reply, found->second.request)) {
        found->second.answered = true;
    }
    return true;
}

std::vector<std::string> RequestLedger::stopped(std::uint64_t number)
{
    std::vector<std::string> places;
    for (auto entry = heard_.begin(); entry != heard_.end() && entry->first <= number;) {
        if (entry->second.hearing == Hearing::ToTheEnd) {
            ++entry;
            continue;
        }
        if (!entry->second.answered) {
            places.push_back(entry->second.place);
            stopped_.insert_or_assign(entry->second.place, std::move(entry->second.request));
        }
        entry = heard_.erase(entry);
    }
    return places;
}

void RequestLedger::stopped_alone(std::uint64_t number)
{
    if (const auto found = heard_.find(number);
        found != heard_.end() && found->second.hearing == Hearing::UntilStopped) {
        heard_.erase(found);
    }
}

bool RequestLedger::asks_for_stream(std::uint64_t number) const
{
    const auto found = heard_.find(number);
    return found != heard_.end()
        && std::holds_alternative<api::FetchRequest::Stream>(found->second.request.value);
}

std::optional<api::FetchRequest> RequestLedger::take_stopped(const std::string& place)
{
    const auto found = stopped_.find(place);
    if (found == stopped_.end()) {
        return std::nullopt;
    }
    api::FetchRequest request = std::move(found->second);
    stopped_.erase(found);
    return request;
}

std::vector<RequestLedger::Overdue> RequestLedger::take_overdue(Clock::time_point now)
{
    std::vector<Overdue> overdue;
    for (auto entry = heard_.begin(); entry != heard_.end();) {
        const api::FetchRequest& request = entry->second.request;
        if (!entry->second.answered && has_deadline(request) && request.asked_at + deadline_ <= now) {
            overdue.push_back(Overdue {entry->first, std::move(entry->second.request)});
            entry = heard_.erase(entry);
        } else {
            ++entry;
        }
    }
    return overdue;
}

std::optional<RequestLedger::Clock::time_point> RequestLedger::next_deadline() const
{
    std::optional<Clock::time_point> soonest;
    for (const auto& [number, entry] : heard_) {
        if (entry.answered || !has_deadline(entry.request)) {
            continue;
        }
        const auto due = entry.request.asked_at + deadline_;
        if (!soonest || due < *soonest) {
            soonest = due;
        }
    }
    return soonest;
}

} // namespace app
