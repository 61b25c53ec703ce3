#pragma once

#include "history_store/history_entry_record.hpp"

#include <chrono>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace orvo {
class BackgroundWriter;
}

namespace app {

// One video's details as the file keeps them: what a row of the Queue or History page shows.
struct StoredVideoDetails {
    std::string video_id;
    history_store::HistoryVideoDetails details;

    friend bool operator==(const StoredVideoDetails&, const StoredVideoDetails&) = default;
};

// The file's text: {"version":1,"videos":[{"id":…,"title":…,…},…]}, oldest first.
[[nodiscard]] std::string encode_video_details(std::span<const StoredVideoDetails> videos);
// Reads the file's text, oldest first. An entry without an id or a title is left out; text that
// is no JSON, or JSON of another form, is an error.
[[nodiscard]] std::expected<std::vector<StoredVideoDetails>, std::string> decode_video_details(
    std::string_view text);

// The details of videos fetched for the queue or the history, kept in a private file between
// runs so that a video the library lacks is asked of the service once, not once per start.
// It is a cache: a file that is missing, too large or damaged is ignored (and replaced by the
// next write), never an error the user sees. It holds at most `kMaxVideos`, the most recently
// kept.
//
// The file is read on a thread of its own, started by the constructor, which first removes the
// temporary files that writes stopped mid-way left in its folder, and calls `wake` when it is
// done; writes go to a writer thread, together, `write_delay` after the first change.
// The object belongs to the UI thread; the destructor writes what is left and joins both
// threads.
class VideoDetailsFile {
public:
    static constexpr std::size_t kMaxVideos = 20'000;
    // Far above what `kMaxVideos` entries take; a larger file is not read.
    static constexpr std::size_t kMaxFileBytes = 16 * 1024 * 1024;
    static constexpr std::chrono::milliseconds kWriteDelay {10'000};
    // The age past which a temporary file left in the file's folder is removed when it is read.
    static constexpr std::chrono::minutes kStaleTemporaryAge {10};

    VideoDetailsFile(std::filesystem::path path, std::function<void()> wake,
        std::chrono::milliseconds write_delay = kWriteDelay);
    ~VideoDetailsFile();
    VideoDetailsFile(const VideoDetailsFile&) = delete;
    VideoDetailsFile& operator=(const VideoDetailsFile&) = delete;

    // What the file held, oldest first (nothing when it was missing or damaged), once it has
    // been read; given once. None while it is read and after it was given.
    [[nodiscard]] std::optional<std::vector<StoredVideoDetails>> take_read();
    // Keeps a video's details; a later call for the same video replaces them.
    void keep(std::string video_id, history_store::HistoryVideoDetails details);
    // Waits until everything kept so far is written; answers whether the last write succeeded.
    bool flush();

    // The file in the user's cache folder; none when there is no cache folder.
    [[nodiscard]] static std::optional<std::filesystem::path> default_path();

private:
    struct Reading;
    struct Kept;
    std::shared_ptr<Reading> reading_;
    std::shared_ptr<Kept> kept_; // the writer's thread only, once the writer exists
    std::unique_ptr<orvo::BackgroundWriter> writer_;
    std::thread reader_;
};

} // namespace app
