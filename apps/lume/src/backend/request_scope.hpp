#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <set>
#include <stop_token>
#include <thread>
#include <utility>
#include <vector>

namespace backend {

// The request the fetch worker is serving, as the backends see it: a number
// that tells the answers fetched for it from those of other requests, and a
// token that another thread can use to stop it. The worker starts each request
// with `begin`; the interface thread stops requests with `stop_up_to`. A lane
// beside the worker (the streams') serves its requests on a thread of its own
// with `begin_beside`: a backend called on that thread sees that request as the
// current one, and stops and deadlines reach it as they reach the worker's.
// Thread-safe.
class RequestScope {
public:
    struct Current {
        // 0 before the first request.
        std::uint64_t index = 0;
        std::stop_token stop;
    };

    // Starts serving request number `index` (counted from 1, in arrival order). A
    // request that was stopped while it waited starts stopped.
    std::stop_token begin(std::uint64_t index);
    // The request served on the calling thread: the lane's own on a lane's thread,
    // else the worker's.
    [[nodiscard]] Current current() const;
    // Starts serving request number `index` on the calling thread, beside the worker,
    // until `end_beside`; the worker's own request stays the one `current` answers on
    // other threads. A request stopped while it waited starts stopped.
    std::stop_token begin_beside(std::uint64_t index);
    // The calling thread's lane has finished its request.
    void end_beside();
    // Stops request number `index` and every earlier one, whether it is being
    // served or still waits: a request sent after the caller decided to stop is
    // never hit.
    void stop_up_to(std::uint64_t index);
    // Stops request number `index` alone, whether it is being served or still waits;
    // the requests before and after it go on.
    void stop(std::uint64_t index);
    // Stops request number `index`, if it is being served (by the worker or a lane), because
    // its time is up.
    void expire(std::uint64_t index);
    // Whether request number `index` was stopped because its time was up, and not by its
    // owner as well.
    [[nodiscard]] bool expired(std::uint64_t index) const;

private:
    mutable std::mutex mutex_;
    std::uint64_t serving_ = 0; // guarded by mutex_
    std::uint64_t stopped_through_ = 0; // guarded by mutex_
    // The latest requests whose time ran out, oldest first.
    std::deque<std::uint64_t> expired_; // guarded by mutex_
    // Waiting requests stopped one by one, above `stopped_through_`.
    std::set<std::uint64_t> stopped_alone_; // guarded by mutex_
    std::stop_source source_; // guarded by mutex_
    struct Lane {
        std::thread::id thread;
        std::uint64_t index = 0;
        std::stop_source source;
    };
    // The requests served beside the worker, one per lane's thread.
    std::vector<Lane> lanes_; // guarded by mutex_
    static constexpr std::size_t kReachableRequests = 64;
    static constexpr std::size_t kExpiredKept = 16;
    static constexpr std::size_t kStoppedAloneKept = 256;
    // The latest requests begun, oldest first, with their stop sources.
    std::deque<std::pair<std::uint64_t, std::stop_source>> earlier_; // guarded by mutex_
};

} // namespace backend
