#include "sync/transport/host_resolver.hpp"

#include <condition_variable>
#include <system_error>
#include <utility>

namespace device_sync::transport {

// One lookup, shared between the thread that asks and the thread that runs the resolver, so
// that either may finish first.
struct HostResolver::Lookup {
    std::mutex mutex;
    std::condition_variable done_signal;
    bool done = false; // guarded by mutex
    int status = 0; // guarded by mutex
    addrinfo* found = nullptr; // guarded by mutex

    ~Lookup()
    {
        if (found != nullptr) {
            ::freeaddrinfo(found);
        }
    }
};

HostResolver::~HostResolver()
{
    std::lock_guard lock(mutex_);
    for (Running& running : running_) {
        running.thread.join();
    }
}

void HostResolver::join_finished()
{
    for (auto entry = running_.begin(); entry != running_.end();) {
        bool done = false;
        {
            std::lock_guard lookup_lock(entry->lookup->mutex);
            done = entry->lookup->done;
        }
        if (done) {
            entry->thread.join();
            entry = running_.erase(entry);
        } else {
            ++entry;
        }
    }
}

std::expected<AddressList, std::string> HostResolver::resolve(
    const std::string& host, std::uint16_t port, std::chrono::steady_clock::time_point deadline)
{
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    const std::string service = std::to_string(port);
    addrinfo numeric_hints = hints;
    numeric_hints.ai_flags = AI_NUMERICHOST;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), service.c_str(), &numeric_hints, &found) == 0 && found != nullptr) {
        return AddressList(found, &::freeaddrinfo);
    }

    auto lookup = std::make_shared<Lookup>();
    {
        std::lock_guard lock(mutex_);
        join_finished();
        try {
            std::thread thread([lookup, host, service, hints] {
                addrinfo* list = nullptr;
                const int status = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &list);
                std::lock_guard lookup_lock(lookup->mutex);
                lookup->status = status;
                lookup->found = list;
                lookup->done = true;
                lookup->done_signal.notify_all();
            });
            running_.push_back(Running {lookup, std::move(thread)});
        } catch (const std::system_error& error) {
            return std::unexpected(std::string(error.what()));
        }
    }
    std::unique_lock lock(lookup->mutex);
    if (!lookup->done_signal.wait_until(lock, deadline, [&] { return lookup->done; })) {
        return std::unexpected(std::string("timed out"));
    }
    if (lookup->status != 0) {
        return std::unexpected(std::string(::gai_strerror(lookup->status)));
    }
    if (lookup->found == nullptr) {
        return std::unexpected(std::string(::gai_strerror(EAI_NONAME)));
    }
    return AddressList(std::exchange(lookup->found, nullptr), &::freeaddrinfo);
}

} // namespace device_sync::transport
