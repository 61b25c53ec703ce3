#pragma once

#include "fetch/fetch_reply.hpp"
#include "fetch/fetch_request.hpp"

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace app {

// The place on screen a request fills: "search", "trending", "video:{id}", "enrich:{id}",
// "channel:{reference}", "playlist:{reference}" or "stream". A newer request for a place
// supersedes the older one.
[[nodiscard]] std::string request_place(const api::FetchRequest& request);

// The fetch requests whose replies the application still takes, by number. Only the newest
// request for a place is heard; a superseded or stopped one is forgotten, so whatever it
// still sends is dropped. A stopped request that had no answer yet is kept by place, to be
// asked again when its screen is shown again. The application's own background requests
// fill no place on screen: what one brings before it ends is taken even when it was
// stopped, so that work the worker finished is not asked for again. UI thread only.
class RequestLedger {
public:
    using Clock = std::chrono::steady_clock;

    // Whether a request is heard after it was stopped.
    enum class Hearing {
        // A page's request: once stopped, nothing it sends is shown.
        UntilStopped,
        // A background request: heard until it has said all it will say.
        ToTheEnd,
    };

    // A request unanswered when its time ran out.
    struct Overdue {
        std::uint64_t number = 0;
        api::FetchRequest request;
    };

    // `deadline`: how long after its ask a request (but an enrichment, whose lookups keep
    // their own time-outs) is given up on, whether or not the worker answers.
    explicit RequestLedger(std::chrono::milliseconds deadline)
        : deadline_(deadline)
    { }

    // Request number `number` was queued; it was asked at `request.asked_at`. Answers the
    // numbers of the requests it supersedes: the worker need not go on with them.
    std::vector<std::uint64_t> submitted(
        std::uint64_t number, api::FetchRequest request, Hearing hearing = Hearing::UntilStopped);
    // A new worker starts: the numbers heard so far belong to the one before.
    void restart() { heard_.clear(); }
    // Whether the reply is for a request still heard. A reply numbered 0 is taken only when
    // it is the worker's news of itself (its connection state or a note); it answers no
    // request. The reply that completes its request marks it answered.
    [[nodiscard]] bool accepts(const api::FetchReply& reply);
    // Requests numbered up to `number` were stopped. Answers the places of those that
    // had no answer yet; background requests stay heard and are not among them.
    std::vector<std::string> stopped(std::uint64_t number);
    // Request number `number` was stopped alone: a page's request is forgotten, a
    // background one stays heard.
    void stopped_alone(std::uint64_t number);
    // Request number `number` was stopped alone or has said all it will say: whatever it
    // still sends is dropped, and nothing waits to ask it again.
    void forget(std::uint64_t number) { heard_.erase(number); }
    // Whether request number `number`, still heard, asks for a stream: the stream lane
    // serves it beside the worker's other requests, so its replies say nothing of their order.
    [[nodiscard]] bool asks_for_stream(std::uint64_t number) const;
    // The stopped, unanswered request for the place, taken out; none when there is none.
    [[nodiscard]] std::optional<api::FetchRequest> take_stopped(const std::string& place);
    // The requests still unanswered at their deadline, taken out: whatever they send later
    // is dropped, and the caller shows their failure.
    [[nodiscard]] std::vector<Overdue> take_overdue(Clock::time_point now);
    // When the next unanswered request runs out of time; none when none waits.
    [[nodiscard]] std::optional<Clock::time_point> next_deadline() const;

private:
    struct Entry {
        std::string place;
        api::FetchRequest request;
        bool answered = false;
        Hearing hearing = Hearing::UntilStopped;
    };
    std::chrono::milliseconds deadline_;
    std::map<std::uint64_t, Entry> heard_;
    std::map<std::string, api::FetchRequest, std::less<>> stopped_;
};

} // namespace app
