#include "orvo/media/pipeline_reaper.hpp"

#include "orvo/media/logger.hpp"
#include "orvo/runtime/named_thread.hpp"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <iterator>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <vector>

namespace orvo::media {
namespace {

// Pauses a pipeline that is no longer wanted, so that it asks for nothing new; the
// request its HTTP source has under way (the stream's first one, or the one a seek
// starts) runs on until the pause or seek completes.
void pause_for_stop(GstElement* pipeline)
{
    GstState current = GST_STATE_NULL;
    GstState pending = GST_STATE_VOID_PENDING;
    gst_element_get_state(pipeline, &current, &pending, 0);
    if (current == GST_STATE_PLAYING || pending == GST_STATE_PLAYING) {
        gst_element_set_state(pipeline, GST_STATE_PAUSED);
    }
}

// Whether a pipeline has no state change or seek under way, so that its HTTP source has
// no request of its own in flight: stopping it then cancels only what libsoup can cancel
// (a read on an answered request) and joins its threads. souphttpsrc (libsoup 3) crashes
// now and then when stopped while a request is under way: its session thread closes the
// half-received response as the stop tears the session down. One that failed (after an
// error) has no request left either.
bool settled_for_stop(GstElement* pipeline)
{
    return gst_element_get_state(pipeline, nullptr, nullptr, 0) != GST_STATE_CHANGE_ASYNC;
}

// A stopped pipeline's threads (demuxing, decoding, queues) ended with it; what they
// allocated was freed into their allocator arenas, which keep it. Handing the free pages back
// keeps a session that switches streams from holding every stream's memory at once.
void give_back_freed_memory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

// Stops the pipelines of streams the engines have moved on from, on a thread of its own,
// so that neither opening the next stream nor dropping an engine waits for the last one.
// Each pipeline is paused at once and stopped once it has settled, however long its
// server takes (souphttpsrc's own I/O timeout ends a request that never completes); one
// slow pipeline holds no other up. At program exit the thread ends: a pipeline that has
// still not settled is abandoned, never torn down, and the process's end frees it.
//
// A child made by fork() without exec has no such thread, though it inherits the handle: fork
// handlers keep the lock whole across the fork, and in the child the reaper ends at once,
// abandoning what it holds and what it is handed, and never joins the parent's thread.
class PipelineReaper {
public:
    static PipelineReaper& instance()
    {
        // Never destroyed: an engine dropped by a static destructor after the exit hook
        // still hands its pipeline here.
        static PipelineReaper* const reaper = [] {
            auto* created = new PipelineReaper;
            std::atexit([] { PipelineReaper::instance().finish(); });
            static_cast<void>(::pthread_atfork([] { PipelineReaper::instance().mutex_.lock(); },
                [] { PipelineReaper::instance().mutex_.unlock(); },
                [] { PipelineReaper::instance().forked(); }));
            return created;
        }();
        return *reaper;
    }

    PipelineReaper(const PipelineReaper&) = delete;
    PipelineReaper& operator=(const PipelineReaper&) = delete;

    void stop(GstObjectPtr<GstElement> pipeline)
    {
        if (!pipeline) {
            return;
        }
        std::unique_lock lock(mutex_);
        if (ending_) {
            abandoned_.push_back(std::move(pipeline));
            return;
        }
        if (!thread_.joinable()) {
            auto started = orvo::spawn_named("orvo-media-stop", [this] { run(); });
            if (!started) {
                lock.unlock();
                logger()->warn("stopping a stream on the calling thread: {}", started.error().message);
                pause_for_stop(pipeline.get());
                gst_element_get_state(pipeline.get(), nullptr, nullptr, GST_CLOCK_TIME_NONE);
                gst_element_set_state(pipeline.get(), GST_STATE_NULL);
                return;
            }
            thread_ = std::move(*started);
        }
        queue_.push_back(std::move(pipeline));
        lock.unlock();
        wake_.notify_one();
    }

    // Waits until the thread has taken up every pipeline handed to it and stopped those
    // that had settled; never for one still waiting on its server.
    void wait_for_backlog()
    {
        std::unique_lock lock(mutex_);
        if (!thread_.joinable()) {
            return;
        }
        caught_up_.wait(lock, [this] { return ending_ || (queue_.empty() && !busy_); });
    }

private:
    PipelineReaper() = default;
    ~PipelineReaper() = delete;

    // Ends the thread; what it has not stopped yet stays abandoned.
    void finish()
    {
        {
            std::lock_guard lock(mutex_);
            ending_ = true;
            if (in_forked_child_) {
                // The thread, and any wait on the condition variables, are the parent's.
                return;
            }
        }
        wake_.notify_all();
        if (thread_.joinable()) {
            thread_.join();
        }
    }

    // In a child made by fork(), which holds the lock the parent's handler took: the thread
    // the handle names runs in the parent alone, so the child's reaper ends here.
    void forked()
    {
        in_forked_child_ = true;
        ending_ = true;
        busy_ = false;
        std::move(queue_.begin(), queue_.end(), std::back_inserter(abandoned_));
        queue_.clear();
        mutex_.unlock();
    }

    void run()
    {
        // Owned by this thread: paused, waiting to settle.
        std::vector<GstObjectPtr<GstElement>> settling;
        std::unique_lock lock(mutex_);
        while (true) {
            const auto has_work = [this] { return ending_ || !queue_.empty(); };
            if (settling.empty()) {
                wake_.wait(lock, has_work);
            } else {
                wake_.wait_for(lock, kSettleCheck, has_work);
            }
            std::deque<GstObjectPtr<GstElement>> arrived = std::exchange(queue_, {});
            const bool ending = ending_;
            busy_ = true;
            lock.unlock();
            for (auto& pipeline : arrived) {
                pause_for_stop(pipeline.get());
                settling.push_back(std::move(pipeline));
            }
            const std::size_t before = settling.size();
            std::erase_if(settling, [](const GstObjectPtr<GstElement>& pipeline) {
                if (!settled_for_stop(pipeline.get())) {
                    return false;
                }
                gst_element_set_state(pipeline.get(), GST_STATE_NULL);
                return true;
            });
            if (settling.size() < before) {
                give_back_freed_memory();
            }
            lock.lock();
            busy_ = false;
            caught_up_.notify_all();
            if (ending) {
                std::move(settling.begin(), settling.end(), std::back_inserter(abandoned_));
                return;
            }
        }
    }

    // How often the thread looks again at pipelines still settling.
    static constexpr std::chrono::milliseconds kSettleCheck {10};

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable caught_up_;
    std::deque<GstObjectPtr<GstElement>> queue_; // guarded by mutex_
    bool ending_ = false; // guarded by mutex_
    bool busy_ = false; // the thread works on what it took from queue_; guarded by mutex_
    // Pipelines left running at exit, kept referenced rather than stopped.
    std::vector<GstObjectPtr<GstElement>> abandoned_; // guarded by mutex_
    // This process is a child made by fork(): `thread_` is the parent's. Guarded by mutex_.
    bool in_forked_child_ = false;
    // Started and joined only by the process that started it (see `forked`).
    std::thread thread_;
};

} // namespace

void stop_in_background(GstObjectPtr<GstElement> pipeline)
{
    PipelineReaper::instance().stop(std::move(pipeline));
}

void wait_for_stops_due()
{
    PipelineReaper::instance().wait_for_backlog();
}

} // namespace orvo::media
