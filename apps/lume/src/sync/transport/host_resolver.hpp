#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <list>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <string>
#include <thread>

namespace device_sync::transport {

using AddressList = std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)>;

// Resolves host names on threads it owns. The system resolver cannot be interrupted: a name
// that takes longer than its caller's deadline is left to finish on its thread while the
// caller goes on with an error, and the resolver joins that thread later (the next lookup
// joins those that finished; its end joins the rest, which the system resolver's own
// time-outs bound). Thread-safe: several exchanges may resolve at once.
class HostResolver {
public:
    HostResolver() = default;
    ~HostResolver();
    HostResolver(const HostResolver&) = delete;
    HostResolver& operator=(const HostResolver&) = delete;

    // The addresses of `host` for a TCP connection to `port`, by `deadline`. Numeric
    // addresses never wait. Errors: the resolver's text, or "timed out".
    [[nodiscard]] std::expected<AddressList, std::string> resolve(
        const std::string& host, std::uint16_t port, std::chrono::steady_clock::time_point deadline);

private:
    struct Lookup;
    struct Running {
        std::shared_ptr<Lookup> lookup;
        std::thread thread;
    };
    // Joins the lookups that finished; the caller holds `mutex_`.
    void join_finished();

    std::mutex mutex_;
    std::list<Running> running_; // guarded by mutex_
};

} // namespace device_sync::transport
