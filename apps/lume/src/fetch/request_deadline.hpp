#pragma once

#include "backend/request_scope.hpp"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <utility>

namespace api {

// Ends a request whose time is up: one timer thread that, when the armed deadline passes,
// stops the request through its scope as expired (see `RequestScope::expire`). Its live
// queries then return and its yt-dlp run ends, so every backend it still would try gives up
// together. The thread ("lume-deadline", started through `orvo::spawn_named`) ends with the
// object; when it cannot start, no request expires here and the application's own deadline
// ends them.
class RequestDeadline {
public:
    explicit RequestDeadline(std::shared_ptr<backend::RequestScope> scope);
    RequestDeadline(const RequestDeadline&) = delete;
    RequestDeadline& operator=(const RequestDeadline&) = delete;
    ~RequestDeadline();

    // Request number `index` must be done by `at`.
    void arm(std::uint64_t index, std::chrono::steady_clock::time_point at);
    void disarm();

private:
    void run(const std::stop_token& stop);

    std::shared_ptr<backend::RequestScope> scope_;
    std::mutex mutex_;
    std::condition_variable_any changed_;
    std::optional<std::pair<std::uint64_t, std::chrono::steady_clock::time_point>>
        armed_; // guarded by mutex_
    std::stop_source stop_;
    std::thread thread_; // last: it starts once everything it uses is there
};

} // namespace api
