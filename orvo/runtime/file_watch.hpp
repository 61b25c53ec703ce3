#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace orvo {

// Tells when another program writes, replaces or removes a file, without looking at the file
// again and again: a thread of the watch's own sleeps on the kernel's notifications for the
// file's folder (inotify) and calls `changed` for each batch of them that names the file. The
// folder is watched rather than the file, so that a file replaced whole (renamed over, as the
// atomic writer does) stays watched. When the kernel drops notifications (its queue
// overflowed) `changed` is called too, as the file may have changed meanwhile. The watch follows
// the folder's path, not the folder: one moved away or removed is told, and while no folder is
// at the path the thread looks for one twice a second; one put back or made anew is told and
// watched.
//
// The program's own writes are reported like any other; `changed` must be cheap and safe to
// call from the watch's thread (posting work to another thread is the usual body). Dropping
// the watch stops and joins its thread; `changed` is not called after that.
class FileWatch {
public:
    // Watches `file` (its folder must exist). Fails when the kernel gives no watch (no
    // inotify, too many watches) or no thread starts; the caller then looks at the file by
    // itself now and then.
    [[nodiscard]] static std::expected<FileWatch, std::string> start(
        std::string thread_name, const std::filesystem::path& file, std::function<void()> changed);

    FileWatch(FileWatch&&) noexcept;
    FileWatch& operator=(FileWatch&&) noexcept;
    ~FileWatch();

private:
    struct Shared;
    FileWatch() = default;
    void stop();

    std::shared_ptr<Shared> shared_;
    std::thread thread_;
};

} // namespace orvo
