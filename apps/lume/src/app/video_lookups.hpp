#pragma once

#include "model/library.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// The details of queued and watched videos that the library does not know (a queue or a
// history synced from another device names only ids), asked of the fetch worker in the
// background. Paced by what is in flight: at most `kInFlight` requests wait or are served
// at once, so that they never fill the request queue the user's own requests go through.
// Each video is asked once a session, unless its request was stopped or failed in a way
// worth asking again (the service could not be reached, was too slow or limited requests):
// it is then asked again, after a pause for such a failure. Such a pause rests all asking for
// a while, and the video itself for longer with each failure of its own, so that the videos
// not asked yet go first and a service that stays away is asked less and less. Nothing here
// is shown to the user; the Queue and History pages count what the library still lacks. UI
// thread only.
class VideoLookups {
public:
    using Clock = std::chrono::steady_clock;
    // Enough to keep the worker busy between frames, leaving most of its queue of 32 free.
    static constexpr std::size_t kInFlight = 8;
    // How long asking rests after a failure worth asking again, and how long the video that
    // failed waits after its first failure; it waits twice as long after each further one, up
    // to the longest pause.
    static constexpr std::chrono::seconds kRetryPause {30};
    static constexpr std::chrono::seconds kLongestRetryPause {15 * 60};

    // The videos to ask for now, unknown to the library, not asked yet and not waiting after
    // a failure of their own, as many as there is room for: the queued ones in queue order,
    // then the watched ones newest first. None while asking rests after a failure.
    [[nodiscard]] std::vector<std::string> due(const model::Library& library, Clock::time_point now);
    // Request number `number` asks for the video.
    void asked(std::uint64_t number, std::string video_id);
    // Whether request number `number` is one of these, still out.
    [[nodiscard]] bool asks(std::uint64_t number) const { return out_.contains(number); }
    // What request number `number` failed at: a note of the worker, or its deadline passing.
    void failed(std::uint64_t number, std::string_view reason);
    // Request number `number` brought its video: it no longer counts as in flight.
    void answered(std::uint64_t number);
    // Every request before number `number` has said all it will say. One whose video the
    // library still lacks is asked again when its failure is worth it, after a pause;
    // otherwise it is not asked again this session. Answers the numbers of those that ended.
    std::vector<std::uint64_t> ended_before(
        std::uint64_t number, const model::Library& library, Clock::time_point now);
    // The requests out without their video, to be stopped by the caller to make room for the
    // user's own. What one still brings is taken; one that ends without its video is asked
    // again without a pause. Answers the numbers not stopped before.
    std::vector<std::uint64_t> stop();
    // Takes back every request still out, to be asked again without a pause: the worker is
    // gone and none of them will answer.
    void take_back();
    // When asking resumes after a failure, or the first video that waits after its own may be
    // asked again; none while nothing waits.
    [[nodiscard]] std::optional<Clock::time_point> paused_until() const;
    // How many requests are out without their video yet.
    [[nodiscard]] std::size_t in_flight() const;

private:
    struct Out {
        std::string video_id;
        bool worth_asking_again = false;
        bool answered = false;
        bool stopped = false;
    };
    // Requests out, by number.
    std::map<std::uint64_t, Out> out_;
    // Videos asked this session, out or ended.
    std::set<std::string, std::less<>> asked_;
    // Below this place in the queue (at the queue revision beside it) nothing is due.
    std::size_t walked_ = 0;
    std::uint64_t walked_revision_ = 0;
    std::optional<Clock::time_point> paused_until_;
    // Videos whose failures were worth asking again: how many, and until when each waits
    // (none once that has passed; the count stays for the session).
    struct Retry {
        int failures = 0;
        std::optional<Clock::time_point> at;
    };
    std::map<std::string, Retry, std::less<>> retries_;

    void give_back(const std::string& video_id);
    // Whether the video waits after a failure of its own.
    [[nodiscard]] bool waits(const std::string& video_id, Clock::time_point now) const;
};

} // namespace app
