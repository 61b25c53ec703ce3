#include "backend/live/live_backend.hpp"

#include "backend/live/live_records.hpp"
#include "orvo/base/debug.hpp"
#include "orvo/net/async/runtime.hpp"
#include "skimmer/client/mapper/list_mapper.hpp"
#include "skimmer/client/mapper/page_mapper.hpp"
#include "skimmer/client/query.hpp"
#include "skimmer/param/search_filter.hpp"

#include <fmt/format.h>

#include <exception>
#include <utility>
#include <variant>

namespace backend::live {
namespace {

using skimmer::client::SkimmerQuery;
using skimmer::error::Error;

constexpr std::string_view kBotguardNote = "botguard enabled (streams available)";
constexpr std::string_view kMetadataNote = "no_botguard (metadata only)";

// Runs a query's task on the runtime and waits for it; an exception escaping
// the task becomes an error text instead of ending the program.
template<class T>
std::expected<T, std::string> run(orvo::net::async::Runtime& runtime, asio::awaitable<std::expected<T, Error>> task)
{
    try {
        auto result = runtime.block_on(std::move(task));
        if (!result) {
            return std::unexpected(result.error().to_string());
        }
        return std::move(*result);
    } catch (const std::exception& error) {
        return std::unexpected(std::string(error.what()));
    }
}

std::string extraction_text(const skimmer::error::ExtractionError& error)
{
    return Error {error}.to_string();
}

std::vector<model::Video> videos_of(std::vector<skimmer::model::YouTubeItem> items)
{
    std::vector<model::Video> videos;
    for (auto& item : items) {
        if (auto* video = std::get_if<skimmer::model::VideoItem>(&item)) {
            videos.push_back(video_from_search_item(std::move(*video)));
        }
    }
    return videos;
}

std::vector<model::Video> videos_of(std::vector<skimmer::model::VideoItem> items)
{
    std::vector<model::Video> videos;
    videos.reserve(items.size());
    for (auto& item : items) {
        videos.push_back(video_from_search_item(std::move(item)));
    }
    return videos;
}

skimmer::param::search_filter::SearchFilter popular_filter()
{
    using namespace skimmer::param::search_filter;
    SearchFilter filter;
    filter.sort = SearchSort::Views;
    filter.date = SearchDate::Week;
    filter.item_type = SearchItemType::Video;
    return filter;
}

} // namespace

LiveBackend::LiveBackend(
    std::unique_ptr<orvo::net::async::Runtime> runtime, skimmer::client::Skimmer client, std::string_view note)
    : runtime_(std::move(runtime))
    , client_(std::move(client))
    , note_(note)
{ }

// The client's handle is dropped before the runtime whose executor it holds
// (members go in reverse order), and the runtime joins its workers.
LiveBackend::~LiveBackend() = default;

std::expected<std::unique_ptr<LiveBackend>, std::string> LiveBackend::create(skimmer::client::ClientSettings settings)
{
    return with_provider(MetadataOnlySink {}, std::move(settings));
}

std::expected<std::unique_ptr<LiveBackend>, std::string> LiveBackend::with_provider(
    const BotguardProvider& provider, skimmer::client::ClientSettings settings)
{
    std::unique_ptr<orvo::net::async::Runtime> runtime;
    try {
        runtime = std::make_unique<orvo::net::async::Runtime>(2);
    } catch (const std::exception& error) {
        return std::unexpected(fmt::format("async runtime: {}", error.what()));
    }
    const std::string_view note = provider.is_available() ? kBotguardNote : kMetadataNote;
    auto client = skimmer::client::Skimmer::create(runtime->executor(), std::move(settings));
    if (!client) {
        return std::unexpected(fmt::format("skimmer build: {}", client.error().to_string()));
    }
    return std::unique_ptr<LiveBackend>(new LiveBackend(std::move(runtime), std::move(*client), note));
}

Answer<BackendResult> LiveBackend::search(std::string_view query) const
{
    const SkimmerQuery service = client_.query();
    auto answer = run(*runtime_, service.search(std::string(query)));
    if (!answer) {
        return std::unexpected(BackendError {fmt::format("search: {}", answer.error())});
    }
    auto mapped = skimmer::client::mapper::map_search(*answer, std::nullopt);
    return BackendResult::Videos {videos_of(std::move(mapped.result.items))};
}

Answer<BackendResult> LiveBackend::video(std::string_view video_id) const
{
    const SkimmerQuery service = client_.query();
    auto answer = run(*runtime_, service.video_details(std::string(video_id)));
    if (!answer) {
        return std::unexpected(BackendError {fmt::format("video: {}", answer.error())});
    }
    auto mapped = skimmer::client::mapper::map_video_details(*answer, video_id);
    if (!mapped) {
        return std::unexpected(BackendError {fmt::format("video: {}", extraction_text(mapped.error()))});
    }
    return BackendResult::Video {video_from_details(mapped->value)};
}

Answer<BackendResult> LiveBackend::channel(std::string_view channel_id) const
{
    const SkimmerQuery service = client_.query();
    auto answer = run(*runtime_, service.channel_videos(std::string(channel_id)));
    if (!answer) {
        return std::unexpected(BackendError {fmt::format("channel: {}", answer.error())});
    }
    auto mapped = skimmer::client::mapper::map_channel_page(*answer, channel_id);
    if (!mapped) {
        return std::unexpected(BackendError {fmt::format("channel: {}", extraction_text(mapped.error()))});
    }
    auto record = channel_from_page(mapped->value);
    return BackendResult::Channel {std::move(record), videos_of(std::move(mapped->value.content.items))};
}

Answer<BackendResult> LiveBackend::related(std::string_view video_id) const
{
    const SkimmerQuery service = client_.query();
    auto answer = run(*runtime_, service.video_details(std::string(video_id)));
    if (!answer) {
        return std::unexpected(BackendError {fmt::format("related: {}", answer.error())});
    }
    auto mapped = skimmer::client::mapper::map_video_details(*answer, video_id);
    if (!mapped) {
        return std::unexpected(BackendError {fmt::format("related: {}", extraction_text(mapped.error()))});
    }
    return BackendResult::Videos {videos_of(std::move(mapped->value.recommended.items))};
}

Answer<BackendResult> LiveBackend::trending() const
{
    const SkimmerQuery service = client_.query();
    auto answer = run(*runtime_, service.trending());
    if (!answer) {
        return std::unexpected(BackendError {fmt::format("trending: {}", answer.error())});
    }
    return BackendResult::Videos {videos_of(skimmer::client::mapper::map_trending(*answer).value)};
}

Answer<std::vector<model::Comment>> LiveBackend::comments(std::string_view video_id) const
{
    const SkimmerQuery service = client_.query();
    auto answer = run(*runtime_, service.video_details(std::string(video_id)));
    if (!answer) {
        return std::unexpected(BackendError {fmt::format("comments details {}: {}", video_id, answer.error())});
    }
    auto details = skimmer::client::mapper::map_video_details(*answer, video_id);
    if (!details) {
        return std::unexpected(
            BackendError {fmt::format("comments details {}: {}", video_id, extraction_text(details.error()))});
    }
    const auto& list = details->value.top_comments;
    if (!list.ctoken) {
        return std::vector<model::Comment> {};
    }
    auto page = run(*runtime_, service.video_comments(*list.ctoken, list.visitor_data));
    if (!page) {
        return std::unexpected(BackendError {fmt::format("comments page {}: {}", video_id, page.error())});
    }
    auto mapped = skimmer::client::mapper::map_comments(page->comments, kMaxComments);
    std::vector<model::Comment> comments;
    comments.reserve(mapped.value.items.size());
    for (const auto& comment : mapped.value.items) {
        comments.push_back(comment_from(comment));
    }
    return comments;
}

Answer<BackendResult> LiveBackend::popular_search(std::string_view topic) const
{
    const SkimmerQuery service = client_.query();
    auto answer = run(*runtime_, service.search_filter(std::string(topic), popular_filter()));
    if (!answer) {
        std::string quoted;
        orvo::debug::write_quoted(quoted, topic);
        return std::unexpected(BackendError {fmt::format("popular_search {}: {}", quoted, answer.error())});
    }
    auto mapped = skimmer::client::mapper::map_search(*answer, std::nullopt);
    return BackendResult::Videos {videos_of(std::move(mapped.result.items))};
}

std::expected<LiveSearchItems, std::string> LiveBackend::search_items(std::string_view query) const
{
    const SkimmerQuery service = client_.query();
    auto answer = run(*runtime_, service.search(std::string(query)));
    if (!answer) {
        return std::unexpected(fmt::format("search_items: {}", answer.error()));
    }
    auto mapped = skimmer::client::mapper::map_search(*answer, std::nullopt);
    LiveSearchItems items;
    for (auto& item : mapped.result.items) {
        std::visit(
            [&](auto& value) {
                using T = std::decay_t<decltype(value)>;
                if constexpr (std::is_same_v<T, skimmer::model::VideoItem>) {
                    items.videos.push_back(video_from_search_item(std::move(value)));
                } else if constexpr (std::is_same_v<T, skimmer::model::PlaylistItem>) {
                    items.playlists.push_back(playlist_from_item(value));
                } else {
                    items.channels.push_back(channel_from_item(value));
                }
            },
            item);
    }
    return items;
}

std::expected<PlaylistContents, std::string> LiveBackend::fetch_playlist(std::string_view playlist_id) const
{
    const SkimmerQuery service = client_.query();
    auto answer = run(*runtime_, service.playlist(std::string(playlist_id)));
    if (!answer) {
        return std::unexpected(fmt::format("playlist {}: {}", playlist_id, answer.error()));
    }
    auto mapped = skimmer::client::mapper::map_playlist_page(*answer, playlist_id);
    if (!mapped) {
        return std::unexpected(fmt::format("playlist {}: {}", playlist_id, extraction_text(mapped.error())));
    }
    return playlist_contents(std::move(mapped->value));
}

} // namespace backend::live
