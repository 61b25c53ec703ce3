/*
 * Picks the unknown videos to request and follows each request by its number until it ends. `due`
 * walks the queue from a remembered place, then the whole history, passing over videos the library
 * holds, videos asked already and videos still waiting after a failure of their own. `asked`
 * records a request, `failed` and `answered` mark it, and `ended_before` retires every request
 * numbered below a given one. `give_back` removes a video from `asked_` and restarts the walk, so
 * the next `due` can find it again.
 */
#include "app/video_lookups.hpp"

#include "app/log.hpp"
#include "fetch/failure_cause.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>

namespace app {
namespace {

// A failure that says nothing of the video itself: the service may answer later.
bool worth_asking_again(std::string_view reason)
{
    // Only these four causes make a failure worth asking again; every other cause, including ones
    // not listed here, gives false.
    switch (api::failure_cause(reason)) {
    case api::FailureCause::NoConnection:
    case api::FailureCause::TimedOut:
    case api::FailureCause::RateLimited:
    case api::FailureCause::ServiceError:
        return true;
    default:
        return false;
    }
}

} // namespace

std::vector<std::string> VideoLookups::due(const model::Library& library, Clock::time_point now)
{
    std::vector<std::string> found;
    // A wait that has passed wakes nothing any more.
    for (auto& [id, retry] : retries_) {
        // Only the time is cleared; the failure count stays, so the next failure of the same video
        // doubles from it.
        if (retry.at && *retry.at <= now) {
            retry.at.reset();
        }
    }
    if (paused_until_ && now < *paused_until_) {
        return found;
    }
    paused_until_.reset();
    // A new queue revision may have put unknown videos below `walked_`, so the walk starts again
    // at the front.
    if (walked_revision_ != library.queue.revision()) {
        walked_revision_ = library.queue.revision();
        walked_ = 0;
    }
    // With 8 allowed and 5 unanswered, at most 3 are found; `min` keeps the subtraction from
    // wrapping when more than `kInFlight` are out.
    const std::size_t room = kInFlight - std::min(kInFlight, in_flight());
    const auto& queue = library.queue;
    // The walk moves past what needs nothing; the first video still due stops it.
    bool stopped = false;
    for (std::size_t at = walked_; at < queue.size() && found.size() < room; ++at) {
        const std::string& id = queue[at];
        // `walked_` moves only over the leading run of videos that need nothing. For a queue
        // [known a, unknown b that waits, known c], it ends at 1: b is not found now, but it is
        // met again on the next walk.
        const bool needs_asking = library.video(id) == nullptr && !asked_.contains(id);
        if (needs_asking) {
            // One that waits still needs asking: the walk stops there for when it may be.
            if (!waits(id, now)) {
                found.push_back(id);
            }
            stopped = true;
        } else if (!stopped) {
            walked_ = at + 1;
        }
    }
    // The history the library shows is short (`model::history_limit`): walked whole.
    for (const std::string& id : library.history) {
        if (found.size() >= room) {
            break;
        }
        // The `find` check keeps a video that is both queued and in the history from being asked
        // twice.
        if (library.video(id) == nullptr && !asked_.contains(id) && !waits(id, now)
            && std::find(found.begin(), found.end(), id) == found.end()) {
            found.push_back(id);
        }
    }
    return found;
}

void VideoLookups::asked(std::uint64_t number, std::string video_id)
{
    // Marking it asked at once keeps `due` from offering it again while the request is out.
    asked_.insert(video_id);
    out_.insert_or_assign(number, Out {std::move(video_id)});
}

void VideoLookups::failed(std::uint64_t number, std::string_view reason)
{
    if (const auto found = out_.find(number); found != out_.end()) {
        // The OR keeps a worth-asking-again verdict once any reason gave it; a later failure of
        // another cause does not undo it.
        found->second.worth_asking_again = found->second.worth_asking_again || worth_asking_again(reason);
    }
}

void VideoLookups::answered(std::uint64_t number)
{
    if (const auto found = out_.find(number); found != out_.end()) {
        // The entry stays in `out_` until `ended_before` removes it; it only stops counting as in
        // flight.
        found->second.answered = true;
    }
}

std::size_t VideoLookups::in_flight() const
{
    return static_cast<std::size_t>(
        std::count_if(out_.begin(), out_.end(), [](const auto& entry) { return !entry.second.answered; }));
}

std::vector<std::uint64_t> VideoLookups::ended_before(
    std::uint64_t number, const model::Library& library, Clock::time_point now)
{
    std::vector<std::uint64_t> ended;
    // `out_` is ordered by number, so the loop ends at the first request numbered `number` or
    // higher.
    for (auto entry = out_.begin(); entry != out_.end() && entry->first < number;) {
        const Out& out = entry->second;
        // A video that the library holds by now needs nothing more, whatever its request went
        // through.
        if (library.video(out.video_id) == nullptr) {
            if (out.worth_asking_again) {
                // The service fails for every video alike: asking for the others now would
                // only add to its load. This one waits longer each time.
                give_back(out.video_id);
                paused_until_ = now + kRetryPause;
                auto& retry = retries_[out.video_id];
                // The pause is 30 s after the first failure, then 60 s, 120 s and so on; the sixth
                // failure would give 960 s and is held to 900 s. The cap of 10 doublings keeps the
                // shift small.
                const int doublings = std::min(retry.failures, 10);
                retry.at
                    = now + std::min<Clock::duration>(kRetryPause * (1 << doublings), kLongestRetryPause);
                ++retry.failures;
            } else if (out.stopped) {
                // A stopped request gives its video back without any wait, so it is asked again as
                // soon as there is room.
                give_back(out.video_id);
            } else {
                // The video stays in `asked_`, so it is not asked again this session.
                logger()->info("video {}: no details came; not asked again this run", out.video_id);
            }
        }
        // Every ended request is reported and erased, including those whose video came.
        ended.push_back(entry->first);
        entry = out_.erase(entry);
    }
    return ended;
}

std::vector<std::uint64_t> VideoLookups::stop()
{
    std::vector<std::uint64_t> numbers;
    for (auto& [number, out] : out_) {
        // Each number is reported once, so a later call answers only requests that were asked
        // after this one.
        if (!out.answered && !out.stopped) {
            out.stopped = true;
            numbers.push_back(number);
        }
    }
    return numbers;
}

void VideoLookups::take_back()
{
    // No retry wait is set here. A video the library now holds is passed over by `due` anyway.
    for (const auto& [number, out] : out_) {
        give_back(out.video_id);
    }
    out_.clear();
}

std::optional<VideoLookups::Clock::time_point> VideoLookups::paused_until() const
{
    // The soonest of the general pause and the videos' own waits. A wait that has passed is
    // cleared only by `due`, so it can still be the answer until then.
    auto soonest = paused_until_;
    for (const auto& [id, retry] : retries_) {
        if (retry.at && (!soonest || *retry.at < *soonest)) {
            soonest = retry.at;
        }
    }
    return soonest;
}

bool VideoLookups::waits(const std::string& video_id, Clock::time_point now) const
{
    const auto found = retries_.find(video_id);
    return found != retries_.end() && found->second.at && now < *found->second.at;
}

void VideoLookups::give_back(const std::string& video_id)
{
    // The video may sit anywhere before the walked place in the queue, so the walk starts again
    // from the front.
    asked_.erase(video_id);
    walked_ = 0;
}

} // namespace app
