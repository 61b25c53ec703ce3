#include "orvo/ui/access/glib_pump.hpp"

#include "orvo/runtime/named_thread.hpp"
#include "orvo/ui/log.hpp"

#include <glib.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cerrno>
#include <sys/eventfd.h>
#include <unistd.h>

namespace orvo_ui::access {

namespace {

// A context rarely has more than a handful of sources; more passes only mean more work was
// ready at once, and the next wake-up finds the rest.
constexpr int kDispatchPasses = 16;

bool same_descriptors(const std::vector<pollfd>& a, const std::vector<pollfd>& b)
{
    return std::ranges::equal(
        a, b, [](const pollfd& x, const pollfd& y) { return x.fd == y.fd && x.events == y.events; });
}

} // namespace

std::unique_ptr<GlibPump> GlibPump::start(std::function<void()> wake)
{
    GMainContext* context = g_main_context_default();
    if (!g_main_context_acquire(context)) {
        logger()->warn("GLib's main context belongs to another thread; accessibility stays off");
        return nullptr;
    }
    const int control = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (control < 0) {
        g_main_context_release(context);
        logger()->warn("no eventfd for the GLib watcher: errno {}", errno);
        return nullptr;
    }
    std::unique_ptr<GlibPump> pump(new GlibPump(context, control, std::move(wake)));
    auto watcher = orvo::spawn_named("orvo-glib-watch", [raw = pump.get()] { raw->watch(); });
    if (!watcher) {
        logger()->warn("the GLib watcher did not start: {}", watcher.error().message);
        return nullptr;
    }
    pump->watcher_ = std::move(*watcher);
    pump->dispatch();
    return pump;
}

GlibPump::GlibPump(GMainContext* context, int control_fd, std::function<void()> wake)
    : context_(context)
    , control_fd_(control_fd)
    , wake_(std::move(wake))
{ }

GlibPump::~GlibPump()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    const std::uint64_t one = 1;
    static_cast<void>(::write(control_fd_, &one, sizeof one));
    if (watcher_.joinable()) {
        watcher_.join();
    }
    ::close(control_fd_);
    g_main_context_release(context_);
}

void GlibPump::dispatch()
{
    const bool due = deadline_ && Clock::now() >= *deadline_;
    if (!work_found_.exchange(false) && !due) {
        return;
    }
    for (int pass = 0; pass < kDispatchPasses && g_main_context_iteration(context_, FALSE); ++pass) { }
    // One more cycle by hand, to learn the descriptors and the next timer; sources that are
    // ready without their descriptors (idles, timers due) are dispatched by it as well.
    gint priority = 0;
    g_main_context_prepare(context_, &priority);
    gint timeout = -1;
    scratch_.resize(std::max<std::size_t>(scratch_.size(), 8));
    for (;;) {
        const gint count = g_main_context_query(context_, priority, &timeout,
            reinterpret_cast<GPollFD*>(scratch_.data()), static_cast<gint>(scratch_.size()));
        if (static_cast<std::size_t>(count) <= scratch_.size()) {
            scratch_.resize(static_cast<std::size_t>(count));
            break;
        }
        scratch_.resize(static_cast<std::size_t>(count));
    }
    for (auto& descriptor : scratch_) {
        descriptor.revents = 0;
    }
    if (g_main_context_check(context_, priority, reinterpret_cast<GPollFD*>(scratch_.data()),
            static_cast<gint>(scratch_.size()))) {
        g_main_context_dispatch(context_);
        // What that dispatch added is looked at on the next wake-up, which it caused.
        timeout = 0;
    }
    deadline_
        = timeout >= 0 ? std::optional(Clock::now() + std::chrono::milliseconds(timeout)) : std::nullopt;
    arm(scratch_);
}

void GlibPump::arm(std::vector<pollfd> descriptors)
{
    {
        const std::lock_guard lock(mutex_);
        if (armed_ && same_descriptors(watched_, descriptors)) {
            return;
        }
        watched_ = std::move(descriptors);
        armed_ = true;
    }
    const std::uint64_t one = 1;
    static_cast<void>(::write(control_fd_, &one, sizeof one));
}

void GlibPump::watch()
{
    std::vector<pollfd> set;
    for (;;) {
        {
            const std::lock_guard lock(mutex_);
            if (stopping_) {
                return;
            }
            set = armed_ ? watched_ : std::vector<pollfd> {};
        }
        for (auto& descriptor : set) {
            descriptor.revents = 0;
        }
        set.push_back(pollfd {control_fd_, POLLIN, 0});
        const int ready = ::poll(set.data(), set.size(), -1);
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            logger()->error("the GLib watcher stopped: poll failed with errno {}", errno);
            return;
        }
        if ((set.back().revents & POLLIN) != 0) {
            std::uint64_t count = 0;
            static_cast<void>(::read(control_fd_, &count, sizeof count));
            continue;
        }
        {
            // Until the UI thread has dispatched and handed the descriptors over again, the
            // ready one would only wake this thread again and again.
            const std::lock_guard lock(mutex_);
            armed_ = false;
        }
        work_found_.store(true);
        wake_();
    }
}

} // namespace orvo_ui::access
