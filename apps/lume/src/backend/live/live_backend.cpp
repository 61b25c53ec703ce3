/*
 * Answers the backend operations from the live service. Each operation wraps a fresh query object
 * from the client in a task. wait_for then blocks on the runtime until the task ends, the client's
 * query deadline passes or the request scope's stop token fires, and gives any failure a text and
 * a cause. Watch pages and searches pass through the shared answers under the current request's
 * index, so video, related and comments in one request fetch a watch page once. Answers become
 * model records through the live_records converters, and each failure text gets its operation's
 * name in front.
 */
#include "backend/live/live_backend.hpp"

#include "backend/live/live_records.hpp"
#include "orvo/base/debug.hpp"
#include "orvo/net/async/runtime.hpp"
#include "skimmer/client/query.hpp"
#include "skimmer/param/search_filter.hpp"

#include <fmt/format.h>

#include <chrono>
#include <exception>
#include <utility>
#include <variant>

namespace backend::live {
namespace {

using skimmer::client::SkimmerQuery;
using skimmer::error::Error;

// with_provider picks one of these two notes as the backend's name(), by whether the provider
// reports attestation available.
constexpr std::string_view kBotguardNote = "botguard enabled (streams available)";
constexpr std::string_view kMetadataNote = "no_botguard (metadata only)";

// The query tasks. Each takes its query object by value, so that the task owns
// everything it uses: a stopped or late query is left to finish on its own.
asio::awaitable<std::expected<skimmer::model::SearchResult, Error>> search_task(
    SkimmerQuery query, std::string text)
{
    co_return co_await query.search(std::move(text));
}

asio::awaitable<std::expected<skimmer::model::SearchResult, Error>> filtered_search_task(
    SkimmerQuery query, std::string text, skimmer::param::search_filter::SearchFilter filter)
{
    co_return co_await query.search_filter(std::move(text), std::move(filter));
}

asio::awaitable<std::expected<skimmer::model::VideoDetails, Error>> details_task(
    SkimmerQuery query, std::string id)
{
    co_return co_await query.video_details(std::move(id));
}

asio::awaitable<std::expected<skimmer::model::Paginator<skimmer::model::Comment>, Error>> comments_task(
    SkimmerQuery query, std::string token, std::optional<std::string> visitor_data)
{
    co_return co_await query.video_comments(std::move(token), std::move(visitor_data));
}

asio::awaitable<std::expected<skimmer::model::Channel, Error>> channel_task(
    SkimmerQuery query, std::string id)
{
    co_return co_await query.channel_videos(std::move(id));
}

asio::awaitable<std::expected<skimmer::model::Playlist, Error>> playlist_task(
    SkimmerQuery query, std::string id)
{
    co_return co_await query.playlist(std::move(id));
}

asio::awaitable<std::expected<std::vector<skimmer::model::VideoItem>, Error>> trending_task(
    SkimmerQuery query)
{
    co_return co_await query.trending();
}

// Keeps only the video items of a mixed answer, in their order; playlist and channel items are
// dropped here, while search_items keeps them.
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

// Every item is already a video, so each one converts and the vector can be sized up front.
std::vector<model::Video> videos_of(std::vector<skimmer::model::VideoItem> items)
{
    std::vector<model::Video> videos;
    videos.reserve(items.size());
    for (auto& item : items) {
        videos.push_back(video_from_search_item(std::move(item)));
    }
    return videos;
}

// The most-viewed videos of the past week: sorted by views, limited to a week and to video items.
skimmer::param::search_filter::SearchFilter popular_filter()
{
    using namespace skimmer::param::search_filter;
    SearchFilter filter;
    filter.sort = SearchSort::Views;
    filter.date = SearchDate::Week;
    filter.item_type = SearchItemType::Video;
    return filter;
}

// What the client's error says of the failure's kind: its transport error kind, the HTTP
// status, or which of its own errors it is.
FailureCause cause_of(const Error& error)
{
    using Kind = orvo::net::http::ErrorKind;
    // A transport failure is judged by its error kind before any status is looked at; the three
    // kinds with no user-facing meaning become Other.
    if (const auto* http = error.http()) {
        switch (http->kind) {
        case Kind::Timeout:
            return FailureCause::TimedOut;
        case Kind::Connection:
            return FailureCause::NoConnection;
        case Kind::Tls:
            return FailureCause::Certificate;
        case Kind::TooLarge:
            return FailureCause::TooLarge;
        case Kind::InvalidUrl:
        case Kind::Protocol:
        case Kind::Other:
            return FailureCause::Other;
        }
    }
    // An error status maps as cause_of_status says, e.g. 503 gives ServiceError and 410 gives
    // NotFound.
    if (const auto* status = error.http_status()) {
        return cause_of_status(status->status);
    }
    if (error.auth() != nullptr) {
        return FailureCause::Refused;
    }
    // Among extraction errors, a missing or unavailable item is NotFound and a bad request is
    // Refused.
    if (const auto* extraction = error.extraction()) {
        using E = skimmer::error::ExtractionError;
        if (std::holds_alternative<E::NotFound>(extraction->value)
            || std::holds_alternative<E::Unavailable>(extraction->value)) {
            return FailureCause::NotFound;
        }
        if (std::holds_alternative<E::BadRequest>(extraction->value)) {
            return FailureCause::Refused;
        }
        // An InvalidData message is matched only by equality with the client's own fixed texts for
        // a consent page or a web page; any other extraction error falls to Unreadable.
        if (const auto* invalid = std::get_if<E::InvalidData>(&extraction->value)) {
            if (invalid->msg == skimmer::error::kConsentPageText) {
                return FailureCause::ConsentPage;
            }
            if (invalid->msg == skimmer::error::kWebPageText) {
                return FailureCause::WebPage;
            }
        }
        return FailureCause::Unreadable;
    }
    return FailureCause::Other;
}

// The failure with `prefix` before its message, keeping its cause.
BackendError prefixed(const BackendError& error, std::string_view prefix)
{
    // For example, the prefix "search: " and the message "timed out" give "search: timed out" with
    // the same cause.
    return BackendError {fmt::format("{}{}", prefix, error.message), error.cause};
}

} // namespace

// Only with_provider calls this private constructor, passing one of the two notes above; both view
// string literals, so note_ stays valid for the backend's life.
LiveBackend::LiveBackend(std::shared_ptr<orvo::net::async::Runtime> runtime, skimmer::client::Skimmer client,
    std::string_view note, LiveShare share)
    : runtime_(std::move(runtime))
    , client_(std::move(client))
    , note_(note)
    , share_(std::move(share))
{ }

// The client's handle is dropped before the runtime whose executor it holds
// (members go in reverse order), and the runtime, unless shared, joins its workers.
LiveBackend::~LiveBackend() = default;

// A temporary sink is enough, because with_provider asks it is_available once and keeps no
// reference to it.
std::expected<std::unique_ptr<LiveBackend>, std::string> LiveBackend::create(
    skimmer::client::ClientSettings settings, LiveShare share)
{
    return with_provider(MetadataOnlySink {}, std::move(settings), std::move(share));
}

std::expected<std::unique_ptr<LiveBackend>, std::string> LiveBackend::with_provider(
    const BotguardProvider& provider, skimmer::client::ClientSettings settings, LiveShare share)
{
    // A runtime in the share is used as given. Only without one does the backend make its own, and
    // a failure to make it returns that text.
    std::shared_ptr<orvo::net::async::Runtime> runtime = share.runtime;
    if (!runtime) {
        auto own = new_runtime();
        if (!own) {
            return std::unexpected(std::move(own.error()));
        }
        runtime = std::move(*own);
    }
    const std::string_view note = provider.is_available() ? kBotguardNote : kMetadataNote;
    // The client runs its work on the chosen runtime's executor; a failed build returns the
    // client's error text after "skimmer build: ".
    auto client = skimmer::client::Skimmer::create(runtime->executor(), std::move(settings));
    if (!client) {
        return std::unexpected(fmt::format("skimmer build: {}", client.error().to_string()));
    }
    // std::make_unique cannot reach the private constructor, so the object is made with new and
    // handed straight to the unique_ptr.
    return std::unique_ptr<LiveBackend>(
        new LiveBackend(std::move(runtime), std::move(*client), note, std::move(share)));
}

std::expected<std::shared_ptr<orvo::net::async::Runtime>, std::string> LiveBackend::new_runtime()
{
    try {
        // Starts a runtime with two worker threads; an exception from starting it comes back as
        // text instead of propagating.
        return std::make_shared<orvo::net::async::Runtime>(2);
    } catch (const std::exception& error) {
        return std::unexpected(fmt::format("async runtime: {}", error.what()));
    }
}

template<class T>
std::expected<T, BackendError> LiveBackend::wait_for(asio::awaitable<std::expected<T, Error>> task) const
{
    // The stop token of the request current at this moment is what can cut the wait short; without
    // a scope, a default-constructed Current supplies it.
    const auto current = share_.scope ? share_.scope->current() : RequestScope::Current {};
    // The deadline is absolute: now plus the client's query_deadline, so the wait is bounded by
    // that setting counted from this call.
    const auto deadline = client_.settings().query_deadline;
    try {
        // Two layers come back: the outer expected says whether the wait was interrupted, the
        // inner one whether the client's query failed.
        auto result = runtime_->block_on_until(
            std::move(task), std::chrono::steady_clock::now() + deadline, current.stop);
        if (!result) {
            // A stop from outside gives kStoppedText. Any other interruption is taken as the
            // deadline passing, e.g. a deadline count of 8000 reads "no answer within 8000 ms"
            // with cause TimedOut.
            if (result.error() == orvo::net::async::Interruption::Stopped) {
                return std::unexpected(BackendError {std::string(kStoppedText)});
            }
            return std::unexpected(BackendError {
                fmt::format("no answer within {} ms", deadline.count()), FailureCause::TimedOut});
        }
        // The client's own failure keeps its text, and cause_of reads its kind.
        if (!*result) {
            return std::unexpected(BackendError {result->error().to_string(), cause_of(result->error())});
        }
        // Both layers succeeded, so the value is moved out from under them.
        return std::move(**result);
    } catch (const std::exception& error) {
        // An exception escaping the task becomes an error text instead of ending the program.
        return std::unexpected(BackendError {std::string(error.what())});
    }
}

std::uint64_t LiveBackend::request_index() const
{
    // Without a scope, every call shares index 0.
    return share_.scope ? share_.scope->current().index : 0;
}

std::expected<skimmer::model::VideoDetails, BackendError> LiveBackend::watch_page(
    std::string_view video_id) const
{
    // Looks in the shared answers first. Only a successful fetch is kept, so after a failure the
    // next call for the same request asks the service again.
    const std::uint64_t request = request_index();
    if (share_.answers) {
        if (auto kept = share_.answers->watch_page(request, video_id)) {
            return std::move(*kept);
        }
    }
    auto details = wait_for(details_task(client_.query(), std::string(video_id)));
    if (details && share_.answers) {
        share_.answers->keep_watch_page(request, *details);
    }
    return details;
}

std::expected<skimmer::model::SearchResult, BackendError> LiveBackend::search_answer(
    std::string_view query) const
{
    // Follows the same keep-on-success rule as watch_page, keyed by the query text, so search and
    // search_items in one request share one search.
    const std::uint64_t request = request_index();
    if (share_.answers) {
        if (auto kept = share_.answers->search(request, query)) {
            return std::move(*kept);
        }
    }
    auto result = wait_for(search_task(client_.query(), std::string(query)));
    if (result && share_.answers) {
        share_.answers->keep_search(request, query, *result);
    }
    return result;
}

Answer<BackendResult> LiveBackend::search(std::string_view query) const
{
    auto answer = search_answer(query);
    if (!answer) {
        return std::unexpected(prefixed(answer.error(), "search: "));
    }
    return BackendResult::Videos {videos_of(std::move(answer->items))};
}

Answer<BackendResult> LiveBackend::video(std::string_view video_id) const
{
    auto details = watch_page(video_id);
    if (!details) {
        return std::unexpected(prefixed(details.error(), "video: "));
    }
    // Relative links in the description resolve against the desktop origin from the client's
    // settings.
    return BackendResult::Video {video_from_details(*details, client_.settings().origins.desktop)};
}

Answer<BackendResult> LiveBackend::channel(std::string_view channel_id) const
{
    // Channel pages are not kept in the shared answers; each call queries the service.
    auto page = wait_for(channel_task(client_.query(), std::string(channel_id)));
    if (!page) {
        return std::unexpected(prefixed(page.error(), "channel: "));
    }
    auto record = channel_from_page(*page);
    // Uploads are read after the record is made, since each upload takes the record's id, seed,
    // name and fallback avatar.
    auto uploads = channel_uploads(record, std::move(page->content.items));
    return BackendResult::Channel {std::move(record), std::move(uploads)};
}

Answer<BackendResult> LiveBackend::related(std::string_view video_id) const
{
    auto details = watch_page(video_id);
    if (!details) {
        return std::unexpected(prefixed(details.error(), "related: "));
    }
    // Related videos are the watch page's recommendations, so within one request they cost no
    // second fetch after video.
    return BackendResult::Videos {videos_of(std::move(details->recommended.items))};
}

Answer<BackendResult> LiveBackend::trending() const
{
    auto items = wait_for(trending_task(client_.query()));
    if (!items) {
        return std::unexpected(prefixed(items.error(), "trending: "));
    }
    return BackendResult::Videos {videos_of(std::move(*items))};
}

Answer<std::vector<model::Comment>> LiveBackend::comments(std::string_view video_id) const
{
    auto details = watch_page(video_id);
    if (!details) {
        // The failure texts here name the video id and which of the two fetches failed.
        return std::unexpected(prefixed(details.error(), fmt::format("comments details {}: ", video_id)));
    }
    const auto& list = details->top_comments;
    // A watch page without a comments token means there are no comments, returned as an empty list
    // rather than an error.
    if (!list.ctoken) {
        return std::vector<model::Comment> {};
    }
    // A second query fetches the first comments page, using the token and visitor data the watch
    // page gave.
    auto page = wait_for(comments_task(client_.query(), *list.ctoken, list.visitor_data));
    if (!page) {
        return std::unexpected(prefixed(page.error(), fmt::format("comments page {}: ", video_id)));
    }
    const std::string& origin = client_.settings().origins.desktop;
    std::vector<model::Comment> comments;
    for (const auto& comment : page->items) {
        // At most kMaxComments (60) are taken, all from that single page; no later page is asked
        // for.
        if (comments.size() == kMaxComments) {
            break;
        }
        comments.push_back(comment_from(comment, origin));
    }
    return comments;
}

Answer<BackendResult> LiveBackend::popular_search(std::string_view topic) const
{
    // An ordinary filtered search, with the client's attempts: a passing refusal does not
    // cost the feed a topic. The worker stops asking topics after a service-wide failure.
    auto answer = wait_for(filtered_search_task(client_.query(), std::string(topic), popular_filter()));
    if (!answer) {
        // The topic goes into the error text through write_quoted rather than as it stands.
        std::string quoted;
        orvo::debug::write_quoted(quoted, topic);
        return std::unexpected(prefixed(answer.error(), fmt::format("popular_search {}: ", quoted)));
    }
    return BackendResult::Videos {videos_of(std::move(answer->items))};
}

std::expected<LiveSearchItems, BackendError> LiveBackend::search_items(std::string_view query) const
{
    // Shares the kept search answer with search(). Items sort by alternative: video items are
    // moved, and every alternative besides video and playlist goes through channel_from_item.
    auto answer = search_answer(query);
    if (!answer) {
        return std::unexpected(prefixed(answer.error(), "search_items: "));
    }
    LiveSearchItems items;
    for (auto& item : answer->items) {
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

std::expected<PlaylistContents, BackendError> LiveBackend::fetch_playlist(std::string_view playlist_id) const
{
    // Playlists are not kept in the shared answers; the error text names the playlist id.
    auto playlist = wait_for(playlist_task(client_.query(), std::string(playlist_id)));
    if (!playlist) {
        return std::unexpected(prefixed(playlist.error(), fmt::format("playlist {}: ", playlist_id)));
    }
    return playlist_contents(std::move(*playlist));
}

} // namespace backend::live
