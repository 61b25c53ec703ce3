#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lume_test {

// A cpp-httplib server on a free loopback port that serves in a background thread and
// remembers every request it saw ("path?key=value&..." with the parameters in name order).
// Handlers are added through `http()` before `start()`.
class LoopbackServer {
public:
    LoopbackServer() = default;
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;
    ~LoopbackServer() { stop(); }

    httplib::Server& http() { return server_; }

    void start()
    {
        // Recorded before the handler runs, so a request is on the list by the time the
        // client has its answer.
        server_.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response&) {
            std::string line = request.path;
            char separator = '?';
            for (const auto& [key, value] : request.params) {
                line += separator + key + "=" + value;
                separator = '&';
            }
            const std::lock_guard lock(mutex_);
            seen_.push_back(std::move(line));
            return httplib::Server::HandlerResponse::Unhandled;
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port_, 0);
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // stop() is ignored until the accept loop runs, so a quick test must not stop first.
        for (int i = 0; i < 500 && !server_.is_running(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_TRUE(server_.is_running());
    }

    void stop()
    {
        release_hanging();
        if (thread_.joinable()) {
            server_.stop();
            thread_.join();
        }
    }

    [[nodiscard]] std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

    [[nodiscard]] std::vector<std::string> requests() const
    {
        const std::lock_guard lock(mutex_);
        return seen_;
    }

    // For a handler that should not answer in time: waits until the server stops.
    void hang()
    {
        std::unique_lock lock(mutex_);
        released_.wait_for(lock, std::chrono::seconds(10), [this] { return release_; });
    }

private:
    void release_hanging()
    {
        {
            const std::lock_guard lock(mutex_);
            release_ = true;
        }
        released_.notify_all();
    }

    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable released_;
    std::vector<std::string> seen_; // guarded by mutex_
    bool release_ = false; // guarded by mutex_
};

} // namespace lume_test
