/*
 * Runs posted changes and a write callback on a thread of its own, batching every change queued
 * before the batch falls due into one write. All state lives in `Shared`, which the thread holds
 * through its own `shared_ptr` copy, and is guarded by one mutex and one condition variable that
 * every side notifies. The `started` and `finished` counters number write attempts, so `flush` can
 * wait for the first attempt that covers everything posted before it. Without a thread, `post`
 * runs its change and the write inline.
 */
#include "orvo/runtime/background_writer.hpp"

#include "orvo/runtime/logger.hpp"
#include "orvo/runtime/named_thread.hpp"

namespace orvo {

struct BackgroundWriter::Shared {
    std::function<bool()> write;
    Timing timing;

    mutable std::mutex mutex;
    std::condition_variable changed;
    // Guarded by `mutex`.
    std::vector<std::function<void()>> queue;
    // Taken in, but the last write of it failed.
    bool dirty = false;
    // Set by `flush`, it makes the next batch due at once regardless of `due`.
    bool flush_wanted = false;
    bool stopping = false;
    bool last_ok = true;
    std::chrono::steady_clock::time_point due;
    // `started` numbers the attempt a batch takes; `finished` becomes that number once `write`
    // returns, so `finished < started` means a write is running.
    std::uint64_t started = 0;
    std::uint64_t finished = 0;
    // The queue holds an idle look; and how many looks ran alone (they are no writes).
    bool look_queued = false;
    std::uint64_t looks = 0;

    // `dirty` counts as work so that a failed write is retried even with an empty queue.
    bool has_work() const { return !queue.empty() || dirty; }
    // Queues a look due at once; under `mutex`, with no work.
    void queue_look()
    {
        queue.emplace_back([] {});
        look_queued = true;
        due = std::chrono::steady_clock::now();
    }
};

BackgroundWriter::BackgroundWriter(std::string thread_name, std::function<bool()> write)
    : BackgroundWriter(std::move(thread_name), std::move(write), Timing {})
{ }

BackgroundWriter::BackgroundWriter(std::string thread_name, std::function<bool()> write, Timing timing)
    : shared_(std::make_shared<Shared>())
{
    shared_->write = std::move(write);
    shared_->timing = timing;
    auto spawned = spawn_named(std::move(thread_name), [shared = shared_] { run(shared); });
    if (spawned) {
        thread_ = std::move(*spawned);
    } else {
        runtime::logger()->warn(
            "no writer thread, writing on the caller's thread: {}", spawned.error().message);
    }
}

// Setting `stopping` makes any pending work due at once, so a last batch is written before `run`
// returns and `join` completes.
BackgroundWriter::~BackgroundWriter()
{
    {
        const std::lock_guard lock(shared_->mutex);
        shared_->stopping = true;
    }
    shared_->changed.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void BackgroundWriter::run(const std::shared_ptr<Shared>& shared)
{
    std::unique_lock lock(shared->mutex);
    for (;;) {
        if (!shared->has_work()) {
            if (shared->stopping) {
                return;
            }
            const auto idle_look = shared->timing.idle_look;
            // A wait that ends early because of a notification, or without one, just loops and
            // checks again.
            if (idle_look.count() <= 0) {
                shared->changed.wait(lock);
            } else if (shared->changed.wait_for(lock, idle_look) == std::cv_status::timeout
                && !shared->has_work() && !shared->stopping) {
                // Idle for a while: a look, with nothing taken in, due at once.
                shared->queue_look();
            }
            continue;
        }
        const bool now_due
            = shared->stopping || shared->flush_wanted || std::chrono::steady_clock::now() >= shared->due;
        if (!now_due) {
            shared->changed.wait_until(lock, shared->due);
            continue;
        }
        // A moved-from vector is valid but unspecified, so it is cleared before new changes are
        // queued.
        auto batch = std::move(shared->queue);
        shared->queue.clear();
        // Only a batch holding just the empty function from `queue_look` is a look; if a change
        // arrived after the look was queued, the batch counts as a write.
        const bool only_look = shared->look_queued && batch.size() == 1;
        shared->look_queued = false;
        shared->flush_wanted = false;
        const std::uint64_t attempt = ++shared->started;
        const bool last_try = shared->stopping;
        // The mutex is released while changes and `write` run, so `post` and `flush` callers are
        // not blocked by disk work.
        lock.unlock();
        for (auto& change : batch) {
            change();
        }
        const bool ok = shared->write();
        lock.lock();
        shared->finished = attempt;
        if (only_look) {
            ++shared->looks;
        }
        shared->last_ok = ok;
        // A failure keeps the batch's effect pending as `dirty`, retried `retry_delay` later
        // together with anything posted meanwhile.
        shared->dirty = !ok;
        if (!ok) {
            shared->due = std::chrono::steady_clock::now() + shared->timing.retry_delay;
        }
        shared->changed.notify_all();
        // On the stopping pass a failed write is not retried, otherwise the loop would never end.
        if (last_try && !ok && shared->queue.empty()) {
            // Ending: what could not be written now is lost; the failure is the write's to report.
            shared->dirty = false;
        }
    }
}

void BackgroundWriter::post(std::function<void()> change)
{
    if (!thread_.joinable()) {
        change();
        const bool ok = shared_->write();
        const std::lock_guard lock(shared_->mutex);
        ++shared_->started;
        shared_->finished = shared_->started;
        shared_->last_ok = ok;
        return;
    }
    {
        const std::lock_guard lock(shared_->mutex);
        // The delay starts only with the first change after a write; with 200 ms, posts at 0 ms
        // and 150 ms are both written at 200 ms.
        if (!shared_->has_work()) {
            shared_->due = std::chrono::steady_clock::now() + shared_->timing.delay;
        }
        shared_->queue.push_back(std::move(change));
    }
    shared_->changed.notify_all();
}

void BackgroundWriter::look_now()
{
    if (!thread_.joinable()) {
        return;
    }
    {
        const std::lock_guard lock(shared_->mutex);
        if (shared_->has_work() || shared_->stopping) {
            return;
        }
        shared_->queue_look();
    }
    shared_->changed.notify_all();
}

void BackgroundWriter::set_idle_look(std::chrono::milliseconds idle_look)
{
    {
        const std::lock_guard lock(shared_->mutex);
        shared_->timing.idle_look = idle_look;
    }
    shared_->changed.notify_all();
}

bool BackgroundWriter::flush()
{
    std::unique_lock lock(shared_->mutex);
    if (!thread_.joinable()) {
        return shared_->last_ok;
    }
    // A write in progress covers what was taken in before it; anything still queued (or a
    // failed write) needs the next one.
    const std::uint64_t needed = shared_->has_work() ? shared_->started + 1 : shared_->started;
    if (shared_->finished >= needed) {
        return shared_->last_ok;
    }
    shared_->flush_wanted = true;
    shared_->changed.notify_all();
    shared_->changed.wait(lock, [&] { return shared_->finished >= needed; });
    return shared_->last_ok;
}

std::uint64_t BackgroundWriter::writes() const
{
    const std::lock_guard lock(shared_->mutex);
    // Looks are subtracted because they also advance `finished`.
    return shared_->finished - shared_->looks;
}

} // namespace orvo
