/*
 * `arm` and `disarm` change the single armed pair under the mutex and then wake the timer thread.
 * The thread waits until a pair is armed, then sleeps until its time unless the pair is reset or
 * replaced, and finally expires that index through the scope.
 */
#include "fetch/request_deadline.hpp"

#include "community/logger.hpp"
#include "orvo/runtime/named_thread.hpp"

namespace api {

RequestDeadline::RequestDeadline(std::shared_ptr<backend::RequestScope> scope)
    : scope_(std::move(scope))
{
    // The lambda captures `this`. The destructor stops and joins the thread before any member it
    // uses is destroyed.
    auto started = orvo::spawn_named("lume-deadline", [this, stop = stop_.get_token()] { run(stop); });
    if (started) {
        thread_ = std::move(*started);
    } else {
        logger()->warn("could not start the request deadline's thread: {}", started.error().message);
    }
}

RequestDeadline::~RequestDeadline()
{
    stop_.request_stop();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void RequestDeadline::arm(std::uint64_t index, std::chrono::steady_clock::time_point at)
{
    {
        std::lock_guard lock(mutex_);
        armed_.emplace(index, at);
    }
    changed_.notify_all();
}

void RequestDeadline::disarm()
{
    {
        std::lock_guard lock(mutex_);
        armed_.reset();
    }
    changed_.notify_all();
}

void RequestDeadline::run(const std::stop_token& stop)
{
    std::unique_lock lock(mutex_);
    while (!stop.stop_requested()) {
        if (!changed_.wait(lock, stop, [this] { return armed_.has_value(); })) {
            return;
        }
        const auto [index, at] = *armed_;
        // The index is copied before the wait. If a re-arm with another index happens during the
        // wait, it counts as moved on, so the old index is never expired.
        const bool moved_on = changed_.wait_until(
            lock, stop, at, [this, index] { return !armed_ || armed_->first != index; });
        if (moved_on || stop.stop_requested()) {
            continue;
        }
        armed_.reset();
        scope_->expire(index);
    }
}

} // namespace api
