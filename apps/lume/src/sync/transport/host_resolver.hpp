#pragma once

#include "orvo/runtime/worker_thread.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <list>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <string>

namespace device_sync::transport {

using AddressList = std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)>;

// Resolves host names on threads it owns ("lume-resolve", started through
// `orvo::spawn_worker_thread`), at most `kMaxLookups` at once. The system resolver cannot be
// interrupted: a name that takes longer than its caller's deadline is left to finish on its
// thread while the caller goes on with an error, and the resolver joins that thread later
// (the next lookup joins those that finished; its end joins the rest, which the system
// resolver's own time-outs bound, waiting at most `kEndWait` and leaving a later one to end
// on its own). A thread is never joined while the resolver's lock is held. Thread-safe:
// several exchanges may resolve at once.
class HostResolver {
public:
    static constexpr std::size_t kMaxLookups = 16;
    static constexpr std::chrono::milliseconds kEndWait {10000};

    HostResolver() = default;
    ~HostResolver();
    HostResolver(const HostResolver&) = delete;
    HostResolver& operator=(const HostResolver&) = delete;

    // The addresses of `host` for a TCP connection to `port`, by `deadline`. Numeric
    // addresses never wait. Errors: the resolver's text, "timed out", "too many name lookups
    // are under way" (while `kMaxLookups` run) or that no thread could be started.
    [[nodiscard]] std::expected<AddressList, std::string> resolve(
        const std::string& host, std::uint16_t port, std::chrono::steady_clock::time_point deadline);

private:
    struct Lookup;
    struct Running {
        std::shared_ptr<Lookup> lookup;
        std::shared_ptr<orvo::WorkerThread> thread;
    };
    // Takes the lookups that finished out of `running_`, for the caller to join once it has
    // let go of `mutex_`, which it holds.
    [[nodiscard]] std::list<Running> take_finished();

    std::mutex mutex_;
    std::list<Running> running_; // guarded by mutex_
};

} // namespace device_sync::transport
