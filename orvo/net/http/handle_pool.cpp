#include "orvo/net/http/handle_pool.hpp"

namespace orvo::net::http::detail {

CurlEasy HandlePool::take()
{
    {
        std::lock_guard lock(mutex_);
        if (!idle_.empty()) {
            CurlEasy handle = std::move(idle_.back());
            idle_.pop_back();
            return handle;
        }
    }
    return CurlEasy(curl_easy_init());
}

void HandlePool::give_back(CurlEasy handle)
{
    if (!handle) {
        return;
    }
    // A reset handle keeps its connections but forgets every option, so no
    // header or callback pointer of the previous request survives.
    curl_easy_reset(handle.get());
    std::lock_guard lock(mutex_);
    if (idle_.size() < kMaxIdle) {
        idle_.push_back(std::move(handle));
    }
}

} // namespace orvo::net::http::detail
