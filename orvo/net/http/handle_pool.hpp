#pragma once

#include "orvo/net/http/curl_handles.hpp"

#include <mutex>
#include <vector>

namespace orvo::net::http::detail {

// Idle easy handles of one client. Reusing a handle keeps its open connections
// and caches, so repeated requests to one host skip the new handshake.
// Thread-safe: each request takes a handle for itself and gives it back.
class HandlePool {
public:
    // An idle handle, or a new one; empty only when libcurl cannot make one.
    [[nodiscard]] CurlEasy take();
    // Resets the handle's options and keeps it for a later request, unless
    // enough are idle already.
    void give_back(CurlEasy handle);

private:
    static constexpr std::size_t kMaxIdle = 4;

    std::mutex mutex_;
    std::vector<CurlEasy> idle_; // guarded by mutex_
};

} // namespace orvo::net::http::detail
