#pragma once

#include <asio/awaitable.hpp>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace skimmer::util {

using DateTime = std::chrono::sys_time<std::chrono::nanoseconds>;

// The client's time source and waits, replaceable so that tests control time.
// Thread-safe: called from the runtime's workers at once.
class Clock {
public:
    virtual ~Clock() = default;
    // The current UTC time.
    [[nodiscard]] virtual DateTime now() const = 0;
    // Suspends the calling task for `duration`.
    [[nodiscard]] virtual asio::awaitable<void> sleep(std::chrono::milliseconds duration) = 0;

    // The current UTC time in whole seconds.
    [[nodiscard]] DateTime now_sec() const { return std::chrono::floor<std::chrono::seconds>(now()); }
};

// The system clock and the runtime's timers.
class SystemClock final : public Clock {
public:
    [[nodiscard]] DateTime now() const override;
    [[nodiscard]] asio::awaitable<void> sleep(std::chrono::milliseconds duration) override;
};

// RFC 3339 in UTC: "2024-12-16T05:00:00Z", with a fraction only when the
// nanoseconds are not zero.
[[nodiscard]] std::string format_date_time(DateTime time);
// Reads RFC 3339 with "Z" or a numeric offset and an optional fraction.
[[nodiscard]] std::optional<DateTime> parse_date_time(std::string_view text);

} // namespace skimmer::util
