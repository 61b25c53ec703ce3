#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace orvo::net::testing {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// A request as it reached the server: headers in the order sent, repeats kept.
struct RecordedRequest {
    std::string method;
    std::string target; // path and query
    HeaderList headers;
    std::string body;

    // Every value of the header `name` (compared without regard to case), in order.
    [[nodiscard]] std::vector<std::string> values(std::string_view name) const;
    // The header names in order, lower-cased.
    [[nodiscard]] std::vector<std::string> names() const;
};

struct Reply {
    int status = 200;
    HeaderList headers;
    std::string body; // sent as is: it need not be valid UTF-8
    std::chrono::milliseconds delay {0}; // before the answer is sent
};

// An HTTP/1.1 server on 127.0.0.1 for tests: one thread per connection,
// keep-alive, every request recorded before the handler answers it. The
// handler runs on the connection's thread and may be called concurrently.
class LoopbackServer {
public:
    using Handler = std::function<Reply(const RecordedRequest&)>;

    explicit LoopbackServer(Handler handler);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    [[nodiscard]] std::uint16_t port() const { return port_; }
    // "http://127.0.0.1:PORT"
    [[nodiscard]] std::string origin() const;

    [[nodiscard]] std::vector<RecordedRequest> requests() const;
    [[nodiscard]] std::size_t request_count() const;
    // Requests whose target starts with `prefix`.
    [[nodiscard]] std::vector<RecordedRequest> requests_to(std::string_view prefix) const;

private:
    void accept_loop();
    void serve(int fd);

    Handler handler_;
    int listen_fd_ = -1;
    std::uint16_t port_ = 0;
    mutable std::mutex mutex_;
    std::vector<RecordedRequest> requests_; // guarded by mutex_
    std::vector<int> connections_; // guarded by mutex_
    std::vector<std::thread> threads_; // guarded by mutex_
    bool stopping_ = false; // guarded by mutex_
    std::thread acceptor_;
};

} // namespace orvo::net::testing
