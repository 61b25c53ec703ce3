#pragma once

#include "skimmer/util/clock.hpp"

#include <chrono>
#include <mutex>
#include <optional>

namespace skimmer::client {

// When the service may be asked again. A refusal that says when to ask again (Retry-After)
// holds every query of every client that shares this until then: nothing is sent to the
// service before the wait ends. Thread-safe.
class ServiceWait {
public:
    // Holds the service until `until`, unless it is held longer already.
    void hold_until(util::DateTime until);
    // How long the service is still held at `now`; none when it may be asked.
    [[nodiscard]] std::optional<std::chrono::milliseconds> remaining(util::DateTime now) const;

private:
    mutable std::mutex mutex_;
    std::optional<util::DateTime> until_; // guarded by mutex_
};

} // namespace skimmer::client
