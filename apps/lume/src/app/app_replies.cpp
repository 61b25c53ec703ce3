// Requests to the fetch worker and what its replies change.

#include "app/log.hpp"
#include "app/lume_app.hpp"
#include "fetch/failure_cause.hpp"
#include "fetch/fetch_worker.hpp"
#include "model/channel_lookup.hpp"
#include "orvo/base/text.hpp"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <algorithm>

namespace app {
namespace {

constexpr std::size_t kAvatarRequestsPerSearch = 6;

bool contains_offline(std::string_view label)
{
    return orvo::text::ascii_lower(label).find("offline") != std::string::npos;
}

void merge_video_channel(model::Library& library, const model::Video& video)
{
    library.ensure_channel(video.channel_id, video.channel_name);
    if (!video.channel_avatar_url.empty()) {
        library.fill_channel_avatar(video.channel_id, video.channel_name, video.channel_avatar_url);
        library.set_channel_avatar(video.channel_id, video.channel_avatar_url);
    }
}

// Changes the video wherever the library holds it. What comes for a kept video before its
// page's own answer (segments, community titles, comments) is not lost when that answer lists
// it; a video in both lists is changed in the feed, whose record is the fuller one, and kept
// as it is then.
template<class Change> bool update_known_video(model::Library& library, const std::string& id, Change change)
{
    if (!library.videos.update(id, change)) {
        return library.kept_videos.update(id, change);
    }
    if (library.kept_videos.contains(id)) {
        library.keep_video(*library.videos.find(id));
    }
    return true;
}

void merge_video(model::Library& library, model::Video video)
{
    merge_video_channel(library, video);
    library.upsert_video(std::move(video));
}

void merge_search_channel(model::Library& library, model::Channel channel)
{
    library.fill_channel_avatar(channel.id, channel.name, channel.avatar_url);
    const std::string id = channel.id;
    const bool known = library.channels.update(id, [&](model::Channel& known) {
        if (known.avatar_url.empty()) {
            known.avatar_url = channel.avatar_url;
        }
        if (known.subscribers == 0) {
            known.subscribers = channel.subscribers;
        }
        if (known.name == known.id) {
            known.name = channel.name;
        }
        known.verified = known.verified || channel.verified;
    });
    if (!known) {
        library.channels.push_back(std::move(channel));
    }
}

// Lists a search's creators and playlists in place of those listed before.
void list_search_extras(model::Library& lib, api::FetchReply::Search& value)
{
    lib.result_playlists.clear();
    for (auto& playlist : value.playlists) {
        lib.ensure_channel(playlist.channel_id, playlist.channel_name);
        lib.result_playlists.push_back(playlist.id);
        lib.upsert_playlist(std::move(playlist));
    }
    lib.result_channels.clear();
    for (auto& channel : value.channels) {
        lib.result_channels.push_back(channel.id);
        merge_search_channel(lib, std::move(channel));
    }
    lib.share_channel_avatars();
}

// Collects the first creators of the result videos whose avatars are still missing.
void ask_for_result_avatars(const model::Library& lib, std::vector<std::string>& avatar_requests)
{
    std::vector<std::string> channel_ids;
    for (const auto& id : lib.result_videos) {
        if (const auto* video = lib.video(id)) {
            channel_ids.push_back(video->channel_id);
        }
    }
    auto wanted = model::needs_avatar_filter(lib, channel_ids);
    if (wanted.size() > kAvatarRequestsPerSearch) {
        wanted.resize(kAvatarRequestsPerSearch);
    }
    avatar_requests.insert(avatar_requests.end(), wanted.begin(), wanted.end());
}

// What the enrichment of an answered search adds: avatars for the videos shown (its videos
// are the results only when the answer had none), and the creators and playlists found. The
// answer shown stays as it is.
bool merge_search_enrichment(model::Library& lib, api::FetchReply::Search& value)
{
    if (value.query != lib.results_query) {
        return false;
    }
    const bool listed = !lib.result_videos.empty();
    for (auto& video : value.videos) {
        if (!listed) {
            lib.result_videos.push_back(video.id);
        }
        merge_video(lib, std::move(video));
    }
    list_search_extras(lib, value);
    logger()->info("search \"{}\" enriched: {} creators, {} playlists", value.query,
        lib.result_channels.size(), lib.result_playlists.size());
    return true;
}

// What a failed load shows: what failed and why, in words a user can act on. The source's
// own words, which name the program's parts, go to the log.
std::string failure_text(
    std::string_view subject, std::string_view reason, std::optional<api::FailureCause> cause = std::nullopt)
{
    logger()->warn("{} failed: {}", subject, reason);
    switch (cause.value_or(api::failure_cause(reason))) {
    case api::FailureCause::NoConnection:
        return fmt::format(
            "Lume couldn't reach the video service for {}. Check the connection, then try again.", subject);
    case api::FailureCause::TimedOut:
        return fmt::format(
            "Lume couldn't load {}: the video service took too long to answer. Try again in a moment.",
            subject);
    case api::FailureCause::RateLimited:
        return fmt::format(
            "Lume couldn't load {}: the video service is limiting requests. Wait a minute, then try again.",
            subject);
    case api::FailureCause::ServiceError:
        return fmt::format(
            "Lume couldn't load {}: the video service ran into an error of its own. Try again later.",
            subject);
    case api::FailureCause::Refused:
        return fmt::format(
            "Lume couldn't load {}: the video service refused the request. Try again later.", subject);
    case api::FailureCause::NotFound:
        return fmt::format("Lume couldn't load {}: the video service doesn't have it.", subject);
    case api::FailureCause::Certificate:
        return fmt::format("Lume couldn't load {}: the video service's certificate is not trusted. Check the "
                           "system clock and certificates, then try again.",
            subject);
    case api::FailureCause::ConsentPage:
        return fmt::format(
            "Lume couldn't load {}: the video service answered with its consent page instead of "
            "data, which Lume can't get past from this network.",
            subject);
    case api::FailureCause::WebPage:
        return fmt::format(
            "Lume couldn't load {}: the video service answered with a web page instead of data.", subject);
    case api::FailureCause::Unreadable:
        return fmt::format("Lume couldn't load {}: the video service's answer couldn't be read.", subject);
    case api::FailureCause::TooLarge:
        return fmt::format("Lume couldn't load {}: the video service's answer was too large.", subject);
    case api::FailureCause::Other:
        break;
    }
    return fmt::format("Lume couldn't load {}. Try again in a moment.", subject);
}

// Whether a failure may pass by itself (no connection, a slow, limiting or failing service, a
// cause unknown): its page reads "delayed". One that asking again will not mend (a certificate,
// a consent page, a refusal, a missing item, an unreadable answer) reads as failed.
bool failure_passes(std::string_view reason, std::optional<api::FailureCause> cause)
{
    switch (cause.value_or(api::failure_cause(reason))) {
    case api::FailureCause::NoConnection:
    case api::FailureCause::TimedOut:
    case api::FailureCause::RateLimited:
    case api::FailureCause::ServiceError:
    case api::FailureCause::Other:
        return true;
    default:
        return false;
    }
}

// The failure a request's place shows when its deadline passed without an answer; none for
// a place that shows nothing while it waits.
std::optional<api::FetchReply> overdue_reply(const api::FetchRequest& request, std::string_view why)
{
    using Reply = api::FetchReply;
    if (const auto* search = std::get_if<api::FetchRequest::Search>(&request.value)) {
        return Reply::Search {search->query, {}, {}, {}, std::string(why)};
    }
    if (std::holds_alternative<api::FetchRequest::Trending>(request.value)) {
        return Reply::Trending {{}, std::string(why)};
    }
    if (const auto* stream = std::get_if<api::FetchRequest::Stream>(&request.value)) {
        Reply::Stream late {stream->video_id, {}, {}, false, std::string(why)};
        late.cause = api::FailureCause::TimedOut;
        return late;
    }
    if (const auto* video = std::get_if<api::FetchRequest::Video>(&request.value)) {
        model::Video asked;
        asked.id = video->video_id;
        return Reply::Video {std::move(asked), {}, std::string(why)};
    }
    if (const auto* channel = std::get_if<api::FetchRequest::Channel>(&request.value)) {
        model::Channel asked;
        asked.id = channel->reference;
        return Reply::Channel {std::move(asked), {}, std::string(why)};
    }
    if (const auto* playlist = std::get_if<api::FetchRequest::Playlist>(&request.value)) {
        model::Playlist asked;
        asked.id = playlist->reference;
        return Reply::Playlist {std::move(asked), {}, std::string(why)};
    }
    logger()->warn("{}: {}", request_place(request), why);
    return std::nullopt;
}

// The parts of a page that a request brings.
std::vector<std::string> parts_asked(const api::FetchRequest& request)
{
    if (const auto* video = std::get_if<api::FetchRequest::Video>(&request.value)) {
        std::vector<std::string> parts;
        if (video->parts.details) {
            parts.push_back("video:" + video->video_id);
        }
        if (video->parts.related) {
            parts.push_back("related:" + video->video_id);
        }
        if (video->parts.comments) {
            parts.push_back("comments:" + video->video_id);
        }
        return parts;
    }
    if (const auto* channel = std::get_if<api::FetchRequest::Channel>(&request.value)) {
        return {"channel:" + channel->reference};
    }
    if (const auto* playlist = std::get_if<api::FetchRequest::Playlist>(&request.value)) {
        return {"playlist:" + playlist->reference};
    }
    return {};
}

// What a part is called where its failure is shown.
std::string_view part_subject(std::string_view part)
{
    if (part.starts_with("video:")) {
        return "this video's details";
    }
    if (part.starts_with("related:")) {
        return "the suggested videos";
    }
    if (part.starts_with("comments:")) {
        return "the comments";
    }
    if (part.starts_with("channel:")) {
        return "this channel";
    }
    return "this playlist";
}

} // namespace

void LumeApp::request_trending()
{
    state_.library.trending_loading = true;
    state_.library.trending_error.reset();
    submit_request(api::FetchRequest::Trending {});
}

void LumeApp::retry_failed_trending()
{
    if (state_.live && !state_.library.trending_loading && state_.library.trending_error) {
        request_trending();
    }
}

void LumeApp::retry_screen()
{
    if (!state_.live) {
        return;
    }
    const model::Screen& screen = state_.screen();
    switch (screen.kind) {
    case model::Screen::Kind::Search:
        if (!orvo::text::trim(screen.text).empty()) {
            state_.library.search_query = screen.text;
            state_.library.search_error.reset();
            state_.library.searching = true;
            submit_request(api::FetchRequest::Search {screen.text});
        }
        break;
    case model::Screen::Kind::Watch:
        submit_request(api::FetchRequest::Video {screen.text});
        break;
    case model::Screen::Kind::Channel:
        submit_request(api::FetchRequest::Channel {screen.text});
        break;
    case model::Screen::Kind::Playlist:
        submit_request(api::FetchRequest::Playlist {screen.text});
        break;
    default:
        request_trending();
        break;
    }
    set_dirty();
}

void LumeApp::stop_screen_requests()
{
    constexpr std::string_view kChannelPlace = "channel:";
    // What the background has out is stopped with the rest and asked again later; it had
    // no place on the screen being left.
    stop_video_lookups();
    // The parts still loading are lost with their requests; their pages ask again.
    state_.library.page_parts.lose_loading();
    for (const std::string& place : services_.stop_running()) {
        if (place == "search") {
            state_.library.searching = false;
        } else if (place == "trending") {
            state_.library.trending_loading = false;
        } else if (place.starts_with(kChannelPlace)) {
            // A creator's avatar that never came is asked for again when next needed.
            state_.requested_channels.erase(place.substr(kChannelPlace.size()));
        }
    }
}

void LumeApp::ask_again_for_screen()
{
    // What was asked once is asked the same way again.
    const model::Screen& screen = state_.screen();
    const auto ask_again = [this](const std::string& place) {
        if (auto request = services_.take_stopped(place)) {
            submit_request(std::move(*request));
        }
    };
    switch (screen.kind) {
    case model::Screen::Kind::Home:
    case model::Screen::Kind::Trending:
        if (services_.take_stopped("trending")) {
            request_trending();
        }
        break;
    case model::Screen::Kind::Search:
        if (auto request = services_.take_stopped("search")) {
            const auto* search = std::get_if<api::FetchRequest::Search>(&request->value);
            if (search != nullptr && search->query == screen.text) {
                state_.library.search_error.reset();
                state_.library.searching = state_.live;
                submit_request(std::move(*request));
            }
        }
        break;
    case model::Screen::Kind::Watch: {
        ask_again("enrich:" + screen.text);
        // Every part of the page that did not come is asked for; what came stays.
        const auto& parts = state_.library.page_parts;
        const api::FetchRequest::VideoParts wanted {parts.wanted("video:" + screen.text),
            parts.wanted("related:" + screen.text), parts.wanted("comments:" + screen.text)};
        if (wanted.details || wanted.related || wanted.comments) {
            submit_request(api::FetchRequest::Video {screen.text, wanted});
        }
        break;
    }
    case model::Screen::Kind::Channel:
        if (state_.library.page_parts.wanted("channel:" + screen.text)) {
            submit_request(api::FetchRequest::Channel {screen.text});
        }
        break;
    case model::Screen::Kind::Playlist:
        if (state_.library.page_parts.wanted("playlist:" + screen.text)) {
            submit_request(api::FetchRequest::Playlist {screen.text});
        }
        break;
    default:
        break;
    }
}

void LumeApp::submit_request(api::FetchRequest request)
{
    // The user's request goes before the application's own: what the background has out is
    // stopped and asked again after it.
    stop_video_lookups();
    const bool is_search = std::holds_alternative<api::FetchRequest::Search>(request.value);
    const std::string search_query
        = is_search ? std::get<api::FetchRequest::Search>(request.value).query : std::string();
    const bool is_trending = std::holds_alternative<api::FetchRequest::Trending>(request.value);
    const std::vector<std::string> parts = parts_asked(request);

    auto sent = services_.submit(std::move(request));
    if (sent) {
        // The part is loading again: what failed before is no longer the news.
        for (const std::string& part : parts) {
            state_.library.page_parts.loading(part);
        }
        return;
    }
    // A worker that ended is gone; the next request starts a new one.
    const std::string_view text
        = sent.error() == api::SubmitError::WorkerEnded ? kFetchUnavailableText : kRequestsPendingText;
    if (is_search && search_query == state_.library.search_query) {
        state_.library.search_error = std::string(text);
        state_.library.search_delayed = true;
        state_.library.searching = false;
    } else if (is_trending) {
        state_.library.trending_error = std::string(text);
        state_.library.trending_delayed = true;
        state_.library.trending_loading = false;
    } else if (!is_search) {
        state_.library.push_notice_str(text);
    }
    if (text == kFetchUnavailableText && (is_search || is_trending)) {
        state_.library.push_notice_str(text);
    }
    set_dirty();
}

void LumeApp::submit_request_if_live(api::FetchRequest request)
{
    if (state_.live) {
        submit_request(std::move(request));
    }
}

void LumeApp::request_channel_once(std::string_view channel_id)
{
    if (!state_.live || channel_id.empty() || state_.requested_channels.contains(channel_id)) {
        return;
    }
    if (const auto* channel = state_.library.channel(channel_id);
        channel != nullptr && !channel->avatar_url.empty()) {
        return;
    }
    // A creator's avatar is the application's own errand: it waits its turn and, when the
    // queue has no room, is asked for when next needed rather than shown as a failure.
    if (services_.submit(api::FetchRequest::Channel {std::string(channel_id)})) {
        state_.requested_channels.emplace(channel_id);
    } else {
        logger()->debug("the avatar of {} waits: the request queue is full", channel_id);
    }
}

void LumeApp::stop_video_lookups()
{
    // What a stopped lookup still brings is taken: the worker may have finished it already.
    for (const std::uint64_t number : state_.video_lookups.stop()) {
        services_.stop_request(number);
    }
}

void LumeApp::ask_for_missing_videos()
{
    auto& lookups = state_.video_lookups;
    const auto now = std::chrono::steady_clock::now();
    if (!services_.has_fetch_worker()) {
        // Whatever a worker that ended had out never comes.
        lookups.take_back();
    }
    if (!state_.live || !read_stored_details()) {
        return;
    }
    take_all_stored_details();
    // What an earlier run fetched is taken from its file; only the rest is asked for. Those
    // taken leave room for more, so the walk goes on while any are.
    bool took_stored = true;
    while (took_stored) {
        took_stored = false;
        for (std::string& id : lookups.due(state_.library, now)) {
            if (take_stored_details(id)) {
                took_stored = true;
                continue;
            }
            // Work the user did not ask for never shows a failure: what cannot be queued now
            // is asked for in a later frame.
            // Only the details: a queued or watched video's page asks for the rest when opened.
            const api::FetchRequest::VideoParts details_only {true, false, false};
            if (!services_.submit(
                    api::FetchRequest::Video {id, details_only}, RequestLedger::Hearing::ToTheEnd)) {
                return;
            }
            lookups.asked(services_.submitted(), std::move(id));
        }
    }
}

bool LumeApp::read_stored_details()
{
    if (state_.stored_details_read) {
        return true;
    }
    if (!options_.video_details_file) {
        state_.stored_details_read = true;
        return true;
    }
    if (services_.video_details() == nullptr) {
        services_.open_video_details(*options_.video_details_file);
    }
    auto read = services_.video_details()->take_read();
    if (!read) {
        return false;
    }
    // Oldest first: a video kept twice ends with its newest details.
    for (auto& stored : *read) {
        state_.stored_details.insert_or_assign(std::move(stored.video_id), std::move(stored.details));
    }
    state_.stored_details_read = true;
    return true;
}

void LumeApp::take_all_stored_details()
{
    // Whatever the file holds for a queued or watched video shows at once, whatever the pace
    // of the lookups: offline it is all those pages can show. Looked at again whenever the
    // queue or the history changes (another device's queue names more videos).
    const std::pair revisions {state_.library.queue.revision(), state_.library.history.revision()};
    if (state_.stored_details.empty() || state_.stored_details_revisions == revisions) {
        return;
    }
    state_.stored_details_revisions = revisions;
    for (const auto* ids : {&state_.library.queue, &state_.library.history}) {
        for (const std::string& id : *ids) {
            if (state_.library.video(id) == nullptr) {
                take_stored_details(id);
            }
        }
    }
}

bool LumeApp::take_stored_details(const std::string& video_id)
{
    const auto stored = state_.stored_details.find(video_id);
    if (stored == state_.stored_details.end()) {
        return false;
    }
    state_.library.keep_video(video_from_details(video_id, stored->second));
    state_.stored_details.erase(stored);
    set_dirty();
    return true;
}

bool LumeApp::drain_fetch_replies()
{
    bool changed = false;
    std::vector<std::string> avatar_requests;
    // A page never waits past its request's deadline, whether or not the worker answers:
    // it shows the failure, and whatever the request still sends is dropped.
    for (auto& overdue : services_.take_overdue(std::chrono::steady_clock::now())) {
        state_.video_lookups.failed(overdue.number, api::deadline_failure(options_.request_deadline));
        // Nothing came in time: the chip says so until a later answer says otherwise. A video's
        // page whose details came had its answer; what it still waited for came from elsewhere.
        const auto* video = std::get_if<api::FetchRequest::Video>(&overdue.request.value);
        const bool answered = video != nullptr
            && (!video->parts.details
                || state_.library.page_parts.state("video:" + video->video_id) == model::PartState::Done);
        if (!answered) {
            changed
                |= apply_fetch_reply(api::FetchReply::Connection {"not answering", false}, avatar_requests);
        }
        if (video != nullptr) {
            // Only the parts of the page that had not come fail; what came stays.
            const std::string why = api::deadline_failure(options_.request_deadline);
            for (const std::string& part : parts_asked(overdue.request)) {
                if (state_.library.page_parts.state(part) == model::PartState::Loading) {
                    state_.library.page_parts.failed(
                        part, failure_text(part_subject(part), why, api::FailureCause::TimedOut));
                    changed = true;
                }
            }
        } else if (auto failed
            = overdue_reply(overdue.request, api::deadline_failure(options_.request_deadline))) {
            failed->request = overdue.number;
            changed |= apply_fetch_reply(std::move(*failed), avatar_requests);
        }
    }
    if (!services_.has_fetch_worker()) {
        return changed;
    }
    // The worker sends a request's replies before it begins the next: once the replies waiting
    // now are in, every request before the one it serves now has said all it will say. So
    // has every request before a reply's own.
    const std::uint64_t serving = services_.serving();
    std::uint64_t all_said_before = 0;
    for (std::size_t taken = 0; taken < kRepliesPerFrame; ++taken) {
        auto reply = services_.try_reply();
        if (!reply) {
            all_said_before = std::max(all_said_before, serving);
            break;
        }
        // The stream lane answers beside the worker: its replies say nothing of how far
        // the worker got.
        if (!services_.asks_for_stream(reply->request)) {
            all_said_before = std::max(all_said_before, reply->request);
        }
        changed |= apply_fetch_reply(std::move(*reply), avatar_requests);
    }
    // A request that has said all it will say is heard no more.
    for (const std::uint64_t ended : state_.video_lookups.ended_before(
             all_said_before, state_.library, std::chrono::steady_clock::now())) {
        services_.forget_request(ended);
    }
    for (const auto& channel_id : avatar_requests) {
        request_channel_once(channel_id);
    }
    return changed;
}

bool LumeApp::apply_fetch_reply(api::FetchReply reply, std::vector<std::string>& avatar_requests)
{
    // A reply may change videos or creators in place.
    state_.palette_index.mark_stale();
    using Reply = api::FetchReply;
    auto& lib = state_.library;
    // The details of a queued or watched video, asked in the background: nothing on screen
    // waits for them.
    const bool background_lookup = state_.video_lookups.asks(reply.request);
    if (background_lookup) {
        if (const auto* note = reply.get_if<Reply::Note>()) {
            state_.video_lookups.failed(reply.request, note->text);
        } else if (const auto* video = reply.get_if<Reply::Video>()) {
            if (video->error) {
                state_.video_lookups.failed(reply.request, *video->error);
                return false;
            }
            state_.video_lookups.answered(reply.request);
        } else if (reply.get_if<Reply::Related>() != nullptr) {
            // What the service suggests beside a queued video was not asked for.
            return false;
        }
    }
    return std::visit(
        [&](auto& value) -> bool {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, Reply::Segments>) {
                return update_known_video(lib, value.video_id,
                    [&](model::Video& video) { install_segments(video, std::move(value.segments)); });
            } else if constexpr (std::is_same_v<T, Reply::Branding>) {
                bool any = update_known_video(lib, value.video_id, [&](model::Video& video) {
                    if (value.title) {
                        video.dearrow_title = value.title;
                    }
                    video.dearrow_thumb = value.thumbnail_url.has_value();
                });
                if (value.thumbnail_url && !value.thumbnail_url->empty()) {
                    lib.community_thumbnails[value.video_id] = *value.thumbnail_url;
                    any = true;
                }
                return any;
            } else if constexpr (std::is_same_v<T, Reply::Dislikes>) {
                lib.dislikes[value.video_id] = value.dislikes;
                return true;
            } else if constexpr (std::is_same_v<T, Reply::Search>) {
                if (value.error) {
                    // A failure answers only the search still shown; a newer one is on its way.
                    if (value.query != lib.search_query) {
                        return false;
                    }
                    lib.searching = false;
                    lib.search_error = failure_text(kSearchSubject, *value.error, value.cause);
                    lib.search_delayed = failure_passes(*value.error, value.cause);
                    return true;
                }
                if (value.enrichment) {
                    return merge_search_enrichment(lib, value);
                }
                lib.searching = false;
                lib.search_error.reset();
                lib.result_videos.clear();
                for (auto& video : value.videos) {
                    lib.result_videos.push_back(video.id);
                    merge_video(lib, std::move(video));
                }
                list_search_extras(lib, value);
                logger()->info(
                    "search \"{}\" answered with {} videos", value.query, lib.result_videos.size());
                lib.results_query = value.query;
                if (state_.screen().kind == model::Screen::Kind::Search) {
                    state_.navigation.set_current(model::Screen::search(value.query));
                }
                ask_for_result_avatars(lib, avatar_requests);
                return true;
            } else if constexpr (std::is_same_v<T, Reply::Playlist>) {
                if (value.error) {
                    lib.page_parts.failed("playlist:" + value.playlist.id,
                        failure_text("this playlist", *value.error, value.cause));
                    return true;
                }
                lib.page_parts.done("playlist:" + value.playlist.id);
                for (auto& video : value.videos) {
                    merge_video(lib, std::move(video));
                }
                lib.ensure_channel(value.playlist.channel_id, value.playlist.channel_name);
                lib.upsert_playlist(std::move(value.playlist));
                return true;
            } else if constexpr (std::is_same_v<T, Reply::Trending>) {
                if (value.error) {
                    lib.trending_loading = false;
                    lib.trending_error = failure_text(kTrendingSubject, *value.error, value.cause);
                    lib.trending_delayed = failure_passes(*value.error, value.cause);
                    return true;
                }
                lib.replace_videos(std::move(value.videos), "live (skimmer)");
                lib.trending_loading = false;
                lib.trending_error.reset();
                return true;
            } else if constexpr (std::is_same_v<T, Reply::Video>) {
                if (value.error) {
                    lib.page_parts.failed("video:" + value.video.id,
                        failure_text("this video's details", *value.error, value.cause));
                    // The rest of the page is not asked once the details failed: it is asked
                    // with them when the page is tried again or shown again.
                    for (const std::string& part :
                        {"related:" + value.video.id, "comments:" + value.video.id}) {
                        if (lib.page_parts.state(part) == model::PartState::Loading) {
                            lib.page_parts.lose(part);
                        }
                    }
                    return true;
                }
                if (!background_lookup) {
                    lib.page_parts.done("video:" + value.video.id);
                }
                const std::string id = value.video.id;
                const std::string channel_id = value.video.channel_id;
                if (background_lookup || lib.is_queued(id)) {
                    // Kept for the next runs, which then need not ask for it.
                    services_.keep_video_details(id, history_details(value.video));
                }
                if (background_lookup) {
                    // Asked for the queue or the history, not by the user: kept for their
                    // pages, never listed on Home. What the service suggests beside it was not
                    // asked for, and those pages' rows show no creator's avatar to fetch (a
                    // creator's page would bring its uploads onto Home).
                    merge_video_channel(lib, value.video);
                    lib.keep_video(std::move(value.video));
                    lib.share_channel_avatars();
                    return true;
                }
                merge_video(lib, std::move(value.video));
                // A queued video stays known, with all that is known of it, when a new feed
                // replaces the list (a watched one by the details its history entry keeps).
                if (const auto* listed = lib.videos.find(id); listed != nullptr && lib.is_queued(id)) {
                    lib.keep_video(*listed);
                }
                if (const auto* channel = lib.channel(channel_id);
                    channel == nullptr || channel->avatar_url.empty()) {
                    avatar_requests.push_back(channel_id);
                }
                std::vector<std::string> related;
                for (auto& video : value.related) {
                    related.push_back(video.id);
                    merge_video(lib, std::move(video));
                }
                lib.share_channel_avatars();
                // Up next belongs to the video the user opened.
                if (!related.empty()) {
                    lib.related = std::move(related);
                    lib.related_for = id;
                }
                return true;
            } else if constexpr (std::is_same_v<T, Reply::Related>) {
                const std::string part = "related:" + value.video_id;
                if (value.error) {
                    lib.page_parts.failed(
                        part, failure_text("the suggested videos", *value.error, value.cause));
                    return true;
                }
                lib.page_parts.done(part);
                std::vector<std::string> related;
                for (auto& video : value.videos) {
                    related.push_back(video.id);
                    merge_video(lib, std::move(video));
                }
                lib.share_channel_avatars();
                // Up next belongs to the video the user opened.
                if (!related.empty()) {
                    lib.related = std::move(related);
                    lib.related_for = value.video_id;
                }
                return true;
            } else if constexpr (std::is_same_v<T, Reply::Comments>) {
                if (value.error) {
                    lib.page_parts.failed("comments:" + value.video_id,
                        failure_text("the comments", *value.error, value.cause));
                    return true;
                }
                lib.page_parts.done("comments:" + value.video_id);
                update_known_video(lib, value.video_id,
                    [&](model::Video& video) { video.comments = std::move(value.comments); });
                return true;
            } else if constexpr (std::is_same_v<T, Reply::Channel>) {
                if (value.error) {
                    lib.page_parts.failed("channel:" + value.channel.id,
                        failure_text("this channel", *value.error, value.cause));
                    return true;
                }
                lib.page_parts.done("channel:" + value.channel.id);
                lib.fill_channel_avatar(value.channel.id, value.channel.name, value.channel.avatar_url);
                lib.upsert_channel(std::move(value.channel));
                for (auto& video : value.uploads) {
                    merge_video(lib, std::move(video));
                }
                return true;
            } else if constexpr (std::is_same_v<T, Reply::Connection>) {
                bool changed = false;
                if (!value.live && contains_offline(value.label)) {
                    changed = lib.trending_loading || lib.searching;
                    lib.trending_loading = false;
                    lib.searching = false;
                }
                if (value.live != lib.live || value.label != lib.connection) {
                    lib.live = value.live;
                    lib.connection = std::move(value.label);
                    changed = true;
                }
                return changed;
            } else if constexpr (std::is_same_v<T, Reply::Stream>) {
                return open_stream(value);
            } else if constexpr (std::is_same_v<T, Reply::Note>) {
                logger()->info("lume worker note: {}", value.text);
                return false;
            }
        },
        reply.value);
}

} // namespace app
