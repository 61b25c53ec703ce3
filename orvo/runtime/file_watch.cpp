#include "orvo/runtime/file_watch.hpp"

#include "orvo/runtime/named_thread.hpp"
#include "orvo/runtime/unique_fd.hpp"

#include <fmt/format.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace orvo {

namespace {

// A write in place, a file renamed over it or away, created or removed; and the folder itself
// moved away or removed, after which the watch looks for a folder at its path again.
constexpr std::uint32_t kEvents
    = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE | IN_MOVE_SELF | IN_DELETE_SELF;
constexpr std::uint32_t kFolderGone = IN_MOVE_SELF | IN_DELETE_SELF | IN_IGNORED;
// How often a watch whose folder went looks for one at its path.
constexpr int kLookAgainMs = 500;

} // namespace

struct FileWatch::Shared {
    runtime::UniqueFd notifications;
    // Written once to end the thread.
    runtime::UniqueFd stop;
    std::filesystem::path folder;
    std::string name;
    std::function<void()> changed;
    // The folder's watch; -1 while no folder is at its path (the watch's thread only).
    int watched = -1;

    bool watch_folder()
    {
        watched = ::inotify_add_watch(notifications.get(), folder.c_str(), kEvents | IN_ONLYDIR);
        return watched >= 0;
    }

    // Reads what is queued; answers whether any of it concerns the file. The folder moved away
    // or removed concerns it too: the watch then follows the path, not the folder it watched.
    bool drain()
    {
        alignas(inotify_event) std::array<char, 4096> buffer {};
        bool concerns_file = false;
        for (;;) {
            const auto got = ::read(notifications.get(), buffer.data(), buffer.size());
            if (got <= 0) {
                return concerns_file;
            }
            for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
                inotify_event event {};
                std::memcpy(&event, buffer.data() + at, sizeof event);
                const char* event_name = buffer.data() + at + sizeof event;
                // The name is padded with NULs to `len`.
                if ((event.mask & IN_Q_OVERFLOW) != 0) {
                    concerns_file = true;
                } else if (event.wd == watched && watched >= 0) {
                    if ((event.mask & kFolderGone) != 0) {
                        if ((event.mask & IN_IGNORED) == 0) {
                            ::inotify_rm_watch(notifications.get(), watched);
                        }
                        watched = -1;
                        concerns_file = true;
                    } else if (event.len > 0 && name == event_name) {
                        concerns_file = true;
                    }
                }
                at += sizeof event + event.len;
            }
        }
    }

    void run()
    {
        std::array<pollfd, 2> waits {pollfd {notifications.get(), POLLIN, 0}, pollfd {stop.get(), POLLIN, 0}};
        for (;;) {
            const int ready = ::poll(waits.data(), waits.size(), watched < 0 ? kLookAgainMs : -1);
            if (ready < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return;
            }
            if (waits[1].revents != 0) {
                return;
            }
            bool news = waits[0].revents != 0 && drain();
            // A folder at the path again (put back, made anew): the file in it may differ.
            if (watched < 0 && watch_folder()) {
                news = true;
            }
            if (news) {
                changed();
            }
        }
    }
};

std::expected<FileWatch, std::string> FileWatch::start(
    std::string thread_name, const std::filesystem::path& file, std::function<void()> changed)
{
    auto shared = std::make_shared<Shared>();
    shared->notifications = runtime::UniqueFd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (!shared->notifications) {
        return std::unexpected(fmt::format("no file notifications: {}", std::strerror(errno)));
    }
    shared->folder = file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
    if (!shared->watch_folder()) {
        return std::unexpected(
            fmt::format("cannot watch {}: {}", shared->folder.string(), std::strerror(errno)));
    }
    shared->stop = runtime::UniqueFd(::eventfd(0, EFD_CLOEXEC));
    if (!shared->stop) {
        return std::unexpected(fmt::format("no event descriptor: {}", std::strerror(errno)));
    }
    shared->name = file.filename().string();
    shared->changed = std::move(changed);
    auto spawned = spawn_named(std::move(thread_name), [shared] { shared->run(); });
    if (!spawned) {
        return std::unexpected(spawned.error().message);
    }
    FileWatch watch;
    watch.shared_ = std::move(shared);
    watch.thread_ = std::move(*spawned);
    return watch;
}

FileWatch::FileWatch(FileWatch&&) noexcept = default;

FileWatch& FileWatch::operator=(FileWatch&& other) noexcept
{
    if (this != &other) {
        stop();
        shared_ = std::move(other.shared_);
        thread_ = std::move(other.thread_);
    }
    return *this;
}

FileWatch::~FileWatch()
{
    stop();
}

void FileWatch::stop()
{
    if (!thread_.joinable()) {
        return;
    }
    const std::uint64_t one = 1;
    if (::write(shared_->stop.get(), &one, sizeof one) != sizeof one) {
        // The thread cannot be told; it ends with the process.
        thread_.detach();
        return;
    }
    thread_.join();
}

} // namespace orvo
