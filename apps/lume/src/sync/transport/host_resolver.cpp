/*
 * Resolves host names with getaddrinfo on worker threads. Each thread and its caller share a
 * Lookup, so the result survives whichever side gives up first. resolve tries a numeric parse on
 * the calling thread first. Otherwise it registers a thread in running_ under mutex_ and waits on
 * the lookup's condition variable until the deadline, leaving an unfinished thread behind. Later
 * resolve calls take finished threads out and join them after releasing the lock. The destructor
 * joins the rest within one shared time budget.
 */
#include "sync/transport/host_resolver.hpp"

#include <algorithm>
#include <condition_variable>
#include <iterator>
#include <optional>
#include <string_view>
#include <utility>

namespace device_sync::transport {

// One lookup, shared between the thread that asks and the thread that runs the resolver, so
// that either may finish first.
struct HostResolver::Lookup {
    std::mutex mutex;
    std::condition_variable done_signal;
    bool done = false; // guarded by mutex
    int status = 0; // guarded by mutex
    // Freed by ~Lookup unless resolve took it with std::exchange, for example when the caller
    // timed out first.
    addrinfo* found = nullptr; // guarded by mutex

    ~Lookup()
    {
        if (found != nullptr) {
            ::freeaddrinfo(found);
        }
    }
};

namespace {

constexpr std::string_view kThreadName = "lume-resolve";

} // namespace

HostResolver::~HostResolver()
{
    // The list is moved out under the lock so that the joins below run without mutex_ held.
    std::list<Running> running;
    {
        std::lock_guard lock(mutex_);
        running = std::move(running_);
    }
    // All joins share one budget. If the first join takes 7 s of the 10 s kEndWait, the rest share
    // 3 s; once it is spent, each join gets 0 ms.
    const auto due = std::chrono::steady_clock::now() + kEndWait;
    for (Running& lookup : running) {
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(due - std::chrono::steady_clock::now());
        // One the system resolver still holds is left to end on its own; it owns what it uses.
        static_cast<void>(lookup.thread->join_within(std::max(left, std::chrono::milliseconds(0))));
    }
}

std::list<HostResolver::Running> HostResolver::take_finished()
{
    std::list<Running> finished;
    for (auto entry = running_.begin(); entry != running_.end();) {
        bool done = false;
        {
            std::lock_guard lookup_lock(entry->lookup->mutex);
            done = entry->lookup->done;
        }
        // The next iterator is taken before the splice, because the spliced node then belongs to
        // `finished`.
        const auto next = std::next(entry);
        if (done) {
            finished.splice(finished.end(), running_, entry);
        }
        entry = next;
    }
    return finished;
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
    // With AI_NUMERICHOST a name fails at once instead of querying, so only literal addresses
    // return here, without a thread.
    if (::getaddrinfo(host.c_str(), service.c_str(), &numeric_hints, &found) == 0 && found != nullptr) {
        return AddressList(found, &::freeaddrinfo);
    }

    // Shared with the thread, so whichever of the two ends last frees the Lookup and any list it
    // still holds.
    auto lookup = std::make_shared<Lookup>();
    std::list<Running> finished;
    std::optional<std::string> refused;
    {
        std::lock_guard lock(mutex_);
        finished = take_finished();
        // Counts only unfinished lookups, since finished ones were just taken out: 16 still
        // running refuse the 17th.
        if (running_.size() >= kMaxLookups) {
            refused = "too many name lookups are under way";
        } else if (auto thread
            = orvo::spawn_worker_thread(std::string(kThreadName), [lookup, host, service, hints] {
                  addrinfo* list = nullptr;
                  const int status = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &list);
                  std::lock_guard lookup_lock(lookup->mutex);
                  lookup->status = status;
                  lookup->found = list;
                  lookup->done = true;
                  lookup->done_signal.notify_all();
              })) {
            running_.push_back(Running {lookup, std::move(*thread)});
        } else {
            refused = thread.error().message;
        }
    }
    // These joins run after mutex_ is released, so a slow join does not block other resolves.
    for (Running& done : finished) {
        static_cast<void>(done.thread->join_within(kEndWait));
    }
    if (refused) {
        return std::unexpected(std::move(*refused));
    }
    std::unique_lock lock(lookup->mutex);
    // A time-out leaves the thread in running_, and the Lookup keeps whatever result arrives
    // later.
    if (!lookup->done_signal.wait_until(lock, deadline, [&] { return lookup->done; })) {
        return std::unexpected(std::string("timed out"));
    }
    if (lookup->status != 0) {
        return std::unexpected(std::string(::gai_strerror(lookup->status)));
    }
    // A success status with an empty list is reported as an unknown name.
    if (lookup->found == nullptr) {
        return std::unexpected(std::string(::gai_strerror(EAI_NONAME)));
    }
    // std::exchange takes the list out of the Lookup, so ~Lookup does not free it a second time.
    return AddressList(std::exchange(lookup->found, nullptr), &::freeaddrinfo);
}

} // namespace device_sync::transport
