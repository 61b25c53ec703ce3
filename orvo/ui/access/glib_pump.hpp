#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <poll.h>
#include <thread>
#include <vector>

typedef struct _GMainContext GMainContext;

namespace orvo_ui::access {

// Runs GLib's default main context from a loop that waits elsewhere (SDL's event queue), for
// the libraries that serve on it (the accessibility bridge, GDBus). The UI thread owns the
// context and dispatches its sources; a watcher thread waits on the context's descriptors
// and only wakes the loop when one is ready, so an idle context costs nothing: no periodic
// wake-up, no poll in the frame loop.
class GlibPump {
public:
    using Clock = std::chrono::steady_clock;

    // UI thread: takes the default context. `wake` is called from the watcher thread when the
    // context has work; it must make the loop call `dispatch` soon. None when the context is
    // owned by another thread or no watcher could start.
    static std::unique_ptr<GlibPump> start(std::function<void()> wake);
    ~GlibPump();
    GlibPump(const GlibPump&) = delete;
    GlibPump& operator=(const GlibPump&) = delete;

    // UI thread: when the watcher found work or a timer is due, dispatches what is ready
    // without blocking and hands the context's descriptors to the watcher again; otherwise
    // returns at once.
    void dispatch();
    // Sources attached on the UI thread outside `dispatch` wake no watcher (GLib does not wake
    // the context's owner): the next `dispatch` looks at the context anyway.
    void note_work() { work_found_.store(true); }
    // When the context's next timer is due; none when it has none.
    std::optional<Clock::time_point> next_deadline() const { return deadline_; }

private:
    GlibPump(GMainContext* context, int control_fd, std::function<void()> wake);
    void watch();
    // Hands the descriptors to the watcher, waking it only when they changed or it fired.
    void arm(std::vector<pollfd> descriptors);

    GMainContext* context_;
    int control_fd_; // eventfd: re-arms or stops the watcher
    std::function<void()> wake_;
    std::optional<Clock::time_point> deadline_; // UI thread
    std::vector<pollfd> scratch_; // UI thread

    // Set by the watcher before it wakes the loop; taken by `dispatch`.
    std::atomic<bool> work_found_ {true};
    std::mutex mutex_;
    std::vector<pollfd> watched_; // guarded by mutex_
    bool armed_ = false; // guarded by mutex_
    bool stopping_ = false; // guarded by mutex_
    std::thread watcher_;
};

} // namespace orvo_ui::access
