#include "backend/request_scope.hpp"

#include <algorithm>

namespace backend {

std::stop_token RequestScope::begin(std::uint64_t index)
{
    std::lock_guard lock(mutex_);
    serving_ = index;
    source_ = std::stop_source();
    if (index <= stopped_through_ || stopped_alone_.erase(index) > 0) {
        source_.request_stop();
    }
    // Work a request leaves running beside the worker (community lookups) is stopped with
    // it; such work is short, so only the latest requests need to be reachable.
    earlier_.emplace_back(index, source_);
    while (earlier_.size() > kReachableRequests) {
        earlier_.pop_front();
    }
    return source_.get_token();
}

RequestScope::Current RequestScope::current() const
{
    std::lock_guard lock(mutex_);
    const auto here = std::this_thread::get_id();
    for (const Lane& lane : lanes_) {
        if (lane.thread == here) {
            return Current {lane.index, lane.source.get_token()};
        }
    }
    return Current {serving_, source_.get_token()};
}

std::stop_token RequestScope::begin_beside(std::uint64_t index)
{
    std::lock_guard lock(mutex_);
    std::stop_source source;
    if (index <= stopped_through_ || stopped_alone_.erase(index) > 0) {
        source.request_stop();
    }
    earlier_.emplace_back(index, source);
    while (earlier_.size() > kReachableRequests) {
        earlier_.pop_front();
    }
    const auto here = std::this_thread::get_id();
    std::erase_if(lanes_, [here](const Lane& lane) { return lane.thread == here; });
    lanes_.push_back(Lane {here, index, source});
    return source.get_token();
}

void RequestScope::end_beside()
{
    std::lock_guard lock(mutex_);
    const auto here = std::this_thread::get_id();
    std::erase_if(lanes_, [here](const Lane& lane) { return lane.thread == here; });
}

void RequestScope::stop_up_to(std::uint64_t index)
{
    std::lock_guard lock(mutex_);
    stopped_through_ = std::max(stopped_through_, index);
    if (serving_ != 0 && serving_ <= index) {
        source_.request_stop();
    }
    // Lanes begin their requests beside the worker's, so the numbers here are not in order.
    std::erase_if(earlier_, [index](auto& begun) {
        if (begun.first > index) {
            return false;
        }
        begun.second.request_stop();
        return true;
    });
    stopped_alone_.erase(stopped_alone_.begin(), stopped_alone_.upper_bound(index));
}

void RequestScope::stop(std::uint64_t index)
{
    std::lock_guard lock(mutex_);
    if (index == 0 || index <= stopped_through_) {
        return;
    }
    bool begun = false;
    if (index == serving_) {
        source_.request_stop();
        begun = true;
    }
    for (auto& [number, source] : earlier_) {
        if (number == index) {
            source.request_stop();
            begun = true;
        }
    }
    if (!begun) {
        // It waits, for the worker or for a lane (whose requests may wait behind a later
        // number of the worker's): it starts stopped.
        stopped_alone_.insert(index);
        while (stopped_alone_.size() > kStoppedAloneKept) {
            stopped_alone_.erase(stopped_alone_.begin());
        }
    }
}

void RequestScope::expire(std::uint64_t index)
{
    std::lock_guard lock(mutex_);
    if (index == 0) {
        return;
    }
    std::stop_source* source = serving_ == index ? &source_ : nullptr;
    for (Lane& lane : lanes_) {
        if (lane.index == index) {
            source = &lane.source;
        }
    }
    if (source == nullptr) {
        return;
    }
    expired_.push_back(index);
    while (expired_.size() > kExpiredKept) {
        expired_.pop_front();
    }
    source->request_stop();
}

bool RequestScope::expired(std::uint64_t index) const
{
    std::lock_guard lock(mutex_);
    // A request its owner stopped as well is stopped, whatever the clock says.
    return index != 0 && index > stopped_through_ && std::ranges::find(expired_, index) != expired_.end();
}

} // namespace backend
