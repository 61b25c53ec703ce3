/*
 * Lets one thread serve an sd-bus connection: wait_for_bus sleeps in poll on the bus fd and an
 * eventfd, bounded by the bus's own deadline. wake_bus_thread writes that eventfd to end the wait
 * early.
 */
#include "orvo/media/sd_bus_handles.hpp"

#include <algorithm>
#include <cstdint>
#include <poll.h>
#include <time.h>
#include <unistd.h>

namespace orvo::media {

void wait_for_bus(sd_bus* bus, int wake_fd)
{
    pollfd fds[2] = {
        {sd_bus_get_fd(bus), static_cast<short>(sd_bus_get_events(bus)), 0},
        {wake_fd, POLLIN, 0},
    };
    int timeout_ms = -1;
    std::uint64_t until_us = 0;
    // The deadline is absolute CLOCK_MONOTONIC microseconds, and UINT64_MAX means none; 1500 µs
    // left rounds up to 2 ms, a deadline already past gives 0, and the cap of 60000 keeps the
    // value inside an int.
    if (sd_bus_get_timeout(bus, &until_us) >= 0 && until_us != UINT64_MAX) {
        timespec now {};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const auto now_us = static_cast<std::uint64_t>(now.tv_sec) * 1000000
            + static_cast<std::uint64_t>(now.tv_nsec) / 1000;
        timeout_ms = until_us <= now_us
            ? 0
            : static_cast<int>(std::min<std::uint64_t>((until_us - now_us + 999) / 1000, 60000));
    }
    // Reading the eventfd sets its counter back to zero, so the next wait blocks again.
    if (::poll(fds, 2, timeout_ms) > 0 && (fds[1].revents & POLLIN) != 0) {
        std::uint64_t count = 0;
        [[maybe_unused]] const auto read = ::read(wake_fd, &count, sizeof count);
    }
}

void wake_bus_thread(int wake_fd)
{
    const std::uint64_t one = 1;
    // A full counter already means "wake up"; nothing to do on failure.
    [[maybe_unused]] const auto written = ::write(wake_fd, &one, sizeof one);
}

} // namespace orvo::media
