#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orvo {

// Disk work off the caller's thread: changes are handed over as they happen and written
// together by a thread of the writer's own.
//
// `post` queues a change (a function run on the writer's thread, in the order posted); the
// first change after a write starts the coalescing delay, and once it has passed every
// change queued by then is taken in and `write` runs once. A write that fails is retried
// after `retry_delay` (with whatever came in meanwhile). `flush` waits until everything
// posted so far has been written (or a write of it has failed); the destructor flushes and
// ends the thread. The changes and `write` share state that only the writer's thread
// touches; the caller never waits on them except in `flush`.
//
// With an `idle_look` the thread also runs `write` with nothing taken in, at once, whenever
// it has been idle that long: a writer whose file another program changes looks at it by
// itself, so the caller need not wake up to ask it to.
//
// Without a thread (it could not be started) every post runs its change and writes at once.
class BackgroundWriter {
public:
    struct Timing {
        std::chrono::milliseconds delay {200};
        std::chrono::milliseconds retry_delay {2000};
        // No idle looks when zero.
        std::chrono::milliseconds idle_look {0};
    };

    // `write` answers whether the write succeeded.
    BackgroundWriter(std::string thread_name, std::function<bool()> write, Timing timing);
    BackgroundWriter(std::string thread_name, std::function<bool()> write);
    ~BackgroundWriter();
    BackgroundWriter(const BackgroundWriter&) = delete;
    BackgroundWriter& operator=(const BackgroundWriter&) = delete;

    void post(std::function<void()> change);
    // Has the thread run `write` with nothing taken in, at once, as an idle look does: for a
    // caller that learnt that the file changed. Nothing to do while a write is on its way (it
    // looks too) or without a thread.
    void look_now();
    // Changes how long the thread waits, idle, before it looks by itself (zero: never).
    void set_idle_look(std::chrono::milliseconds idle_look);
    // Answers whether the last write succeeded (true when there was nothing to write).
    bool flush();

    // Writes attempted so far, idle looks left out (for tests and benchmarks).
    [[nodiscard]] std::uint64_t writes() const;

private:
    struct Shared;
    static void run(const std::shared_ptr<Shared>& shared);

    std::shared_ptr<Shared> shared_;
    std::thread thread_;
};

} // namespace orvo
