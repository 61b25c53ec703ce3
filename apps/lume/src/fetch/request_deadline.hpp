#pragma once

#include "backend/request_scope.hpp"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace api {

// Ends a request whose time is up: one timer thread that, when the armed deadline passes,
// stops the request through its scope as expired (see `RequestScope::expire`). Its live
// queries then return and its yt-dlp run ends, so every backend it still would try gives up
// together. The thread ends with the object.
class RequestDeadline {
public:
    explicit RequestDeadline(std::shared_ptr<backend::RequestScope> scope);
    RequestDeadline(const RequestDeadline&) = delete;
    RequestDeadline& operator=(const RequestDeadline&) = delete;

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
    std::jthread thread_; // last: it starts once everything it uses is there
};

} // namespace api
