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
    // Those stopped alone that were passed over are of no more use.
    stopped_alone_.erase(stopped_alone_.begin(), stopped_alone_.lower_bound(index));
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
    return Current {serving_, source_.get_token()};
}

void RequestScope::stop_up_to(std::uint64_t index)
{
    std::lock_guard lock(mutex_);
    stopped_through_ = std::max(stopped_through_, index);
    if (serving_ != 0 && serving_ <= index) {
        source_.request_stop();
    }
    while (!earlier_.empty() && earlier_.front().first <= index) {
        earlier_.front().second.request_stop();
        earlier_.pop_front();
    }
    stopped_alone_.erase(stopped_alone_.begin(), stopped_alone_.upper_bound(index));
}

void RequestScope::stop(std::uint64_t index)
{
    std::lock_guard lock(mutex_);
    if (index == 0 || index <= stopped_through_) {
        return;
    }
    if (index == serving_) {
        source_.request_stop();
    } else if (index > serving_) {
        stopped_alone_.insert(index);
    }
    for (auto& [begun, source] : earlier_) {
        if (begun == index) {
            source.request_stop();
        }
    }
}

void RequestScope::expire(std::uint64_t index)
{
    std::lock_guard lock(mutex_);
    if (serving_ == index && index != 0) {
        expired_ = index;
        source_.request_stop();
    }
}

bool RequestScope::expired(std::uint64_t index) const
{
    std::lock_guard lock(mutex_);
    // A request its owner stopped as well is stopped, whatever the clock says.
    return index != 0 && expired_ == index && index > stopped_through_;
}

} // namespace backend
