#include "app/video_details_file.hpp"

#include "app/log.hpp"
#include "orvo/base/json/parse.hpp"
#include "orvo/base/json/writer.hpp"
#include "orvo/runtime/atomic_file.hpp"
#include "orvo/runtime/background_writer.hpp"
#include "orvo/runtime/named_thread.hpp"
#include "orvo/runtime/read_file.hpp"
#include "orvo/runtime/xdg_paths.hpp"

#include <spdlog/spdlog.h>

#include <list>
#include <mutex>
#include <unordered_map>

namespace app {
namespace {

constexpr std::uint64_t kFormatVersion = 1;

} // namespace

std::string encode_video_details(std::span<const StoredVideoDetails> videos)
{
    orvo::json::Writer writer;
    writer.begin_object().member("version", kFormatVersion).key("videos").begin_array();
    for (const auto& video : videos) {
        const auto& details = video.details;
        writer.begin_object()
            .member("id", video.video_id)
            .member("title", details.title)
            .member("channel_name", details.channel_name)
            .member("channel_id", details.channel_id)
            .member("duration_s", static_cast<std::uint64_t>(details.duration_s))
            .member("thumbnail_url", details.thumbnail_url)
            .end_object();
    }
    writer.end_array().end_object();
    return writer.take();
}

std::expected<std::vector<StoredVideoDetails>, std::string> decode_video_details(std::string_view text)
{
    auto tree = orvo::json::parse(text);
    if (!tree) {
        return std::unexpected(tree.error().to_string());
    }
    const auto* version = tree->is_object() ? tree->find("version") : nullptr;
    const auto* videos = tree->is_object() ? tree->find("videos") : nullptr;
    if (version == nullptr || !version->is_number() || version->as_uint() != kFormatVersion
        || videos == nullptr || !videos->is_array()) {
        return std::unexpected(std::string("not a file of video details of version 1"));
    }
    std::vector<StoredVideoDetails> read;
    read.reserve(videos->items().size());
    for (const auto& entry : videos->items()) {
        const auto* id = entry.is_object() ? entry.find("id") : nullptr;
        if (id == nullptr || !id->is_string() || id->as_string().empty()) {
            continue;
        }
        if (auto details = history_store::HistoryVideoDetails::from_value(entry)) {
            read.push_back({id->as_string(), std::move(*details)});
        }
    }
    return read;
}

// What the reading thread found, for the UI thread to take.
struct VideoDetailsFile::Reading {
    std::mutex mutex;
    std::optional<std::vector<StoredVideoDetails>> read; // guarded by `mutex`
};

// The writer thread's copy of the file: the oldest kept first, at most `kMaxVideos`.
struct VideoDetailsFile::Kept {
    std::filesystem::path path;
    std::list<StoredVideoDetails> videos;
    std::unordered_map<std::string, std::list<StoredVideoDetails>::iterator> by_id;
    // Nothing is written before what the file held is in, so that a write never drops it.
    bool read_in = false;
    bool changed = false;

    void keep(StoredVideoDetails video)
    {
        if (const auto known = by_id.find(video.video_id); known != by_id.end()) {
            videos.erase(known->second);
            by_id.erase(known);
        }
        const std::string id = video.video_id;
        videos.push_back(std::move(video));
        by_id.emplace(id, std::prev(videos.end()));
        trim();
        changed = true;
    }

    // What the file held goes before what was kept meanwhile, which is newer.
    void take_in(std::vector<StoredVideoDetails> read)
    {
        for (auto video = read.rbegin(); video != read.rend(); ++video) {
            if (!by_id.contains(video->video_id)) {
                const std::string id = video->video_id;
                videos.push_front(std::move(*video));
                by_id.emplace(id, videos.begin());
            }
        }
        trim();
        read_in = true;
    }

    void trim()
    {
        while (videos.size() > kMaxVideos) {
            by_id.erase(videos.front().video_id);
            videos.pop_front();
        }
    }

    bool write()
    {
        if (!read_in || !changed) {
            return true;
        }
        const std::vector<StoredVideoDetails> listed(videos.begin(), videos.end());
        if (auto written = orvo::atomic_file::write_private(path, encode_video_details(listed)); !written) {
            logger()->warn("could not keep the details of fetched videos: {}", written.error().message);
            return false;
        }
        changed = false;
        return true;
    }
};

namespace {

std::vector<StoredVideoDetails> read_details(const std::filesystem::path& path)
{
    auto bytes = orvo::runtime::read_file_bytes(path, VideoDetailsFile::kMaxFileBytes);
    if (!bytes) {
        if (bytes.error().kind != orvo::runtime::ReadFileError::Kind::Missing) {
            logger()->warn("the details of fetched videos are fetched again: {}", bytes.error().message);
        }
        return {};
    }
    const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    auto read = decode_video_details(text);
    if (!read) {
        logger()->warn("the details of fetched videos are fetched again: {} does not read: {}", path.string(),
            read.error());
        return {};
    }
    return std::move(*read);
}

} // namespace

VideoDetailsFile::VideoDetailsFile(
    std::filesystem::path path, std::function<void()> wake, std::chrono::milliseconds write_delay)
    : reading_(std::make_shared<Reading>())
    , kept_(std::make_shared<Kept>())
{
    kept_->path = path;
    writer_ = std::make_unique<orvo::BackgroundWriter>(
        "lume-details", [kept = kept_] { return kept->write(); },
        orvo::BackgroundWriter::Timing {
            .delay = write_delay, .retry_delay = std::max(write_delay, kWriteDelay)});
    const auto read_and_hand_over = [path, wake, reading = reading_, kept = kept_, writer = writer_.get()] {
        // A write stopped by a kill leaves its temporary file beside the file; nothing reads
        // one, so one older than any write still at work (another window's) goes.
        static_cast<void>(
            orvo::atomic_file::remove_stale_temporaries(path.parent_path(), kStaleTemporaryAge));
        auto read = read_details(path);
        writer->post([kept, copy = read]() mutable { kept->take_in(std::move(copy)); });
        {
            const std::lock_guard lock(reading->mutex);
            reading->read = std::move(read);
        }
        if (wake) {
            wake();
        }
    };
    auto started = orvo::spawn_named("lume-details-in", read_and_hand_over);
    if (started) {
        reader_ = std::move(*started);
    } else {
        logger()->warn("reading the details of fetched videos on this thread: {}", started.error().message);
        read_and_hand_over();
    }
}

VideoDetailsFile::~VideoDetailsFile()
{
    if (reader_.joinable()) {
        reader_.join();
    }
    // The writer's destructor writes what is left.
    writer_.reset();
}

std::optional<std::vector<StoredVideoDetails>> VideoDetailsFile::take_read()
{
    const std::lock_guard lock(reading_->mutex);
    return std::exchange(reading_->read, std::nullopt);
}

void VideoDetailsFile::keep(std::string video_id, history_store::HistoryVideoDetails details)
{
    writer_->post(
        [kept = kept_, video = StoredVideoDetails {std::move(video_id), std::move(details)}]() mutable {
            kept->keep(std::move(video));
        });
}

bool VideoDetailsFile::flush()
{
    if (reader_.joinable()) {
        reader_.join();
    }
    return writer_->flush();
}

std::optional<std::filesystem::path> VideoDetailsFile::default_path()
{
    if (auto cache = orvo::xdg_paths::cache_dir()) {
        return *cache / "orvo" / "lume" / "video-details.json";
    }
    return std::nullopt;
}

} // namespace app
