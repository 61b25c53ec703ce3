/*
 * Draws stills of the real interface filled with live content and writes each one as a PNG.
 * run_live_shots creates the directory, builds the yt-dlp backend and draws the watch still, then
 * builds the skimmer backend and draws the search and home stills, then the playlist still when
 * the search returned anything. Each still builds its own model::Library from
 * sample::empty_library and fills it from backend answers. It then asks a fresh image store for
 * the images, waits for the store to go idle, wraps everything in a LumeApp through shot_app and
 * passes that to write_shot. Missing content skips a still with a message on the error stream;
 * draw or write failures, and failed backend construction, end the run with an error.
 */
#include "entry/live_shots.hpp"

#include "app/image_loading.hpp"
#include "entry/launch.hpp"
#include "entry/settle_player.hpp"
#include "history_store/owner_history_store.hpp"
#include "orvo/base/debug.hpp"
#include "orvo/base/try.hpp"
#include "orvo/ui/launch/shot_frame.hpp"
#include "sample/catalogue.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <map>

namespace entry {
namespace {

using backend::BackendResult;
using namespace std::chrono_literals;

// Asks the store for every non-empty URL, which starts the loads of those it lacks.
void image_store_get(orvo::media::ImageStore& store, std::span<const std::string> urls)
{
    for (const std::string& url : urls) {
        if (!url.empty()) {
            // The returned image is discarded; callers follow this with block_until_idle so the
            // loads have landed before drawing.
            static_cast<void>(store.get(url));
        }
    }
}

// The playable URL and its quality label, in one shape for both resolution paths, so callers need
// not know which path answered.
struct ResolvedStream {
    std::string url;
    std::string quality;
};

std::optional<ResolvedStream> resolve_stream(
    const backend::Backend& ytdlp, std::string_view video_id, const LiveShotsSetup& setup)
{
    if (auto source = ytdlp.resolve_source(video_id)) {
        return ResolvedStream {source->url, source->quality};
    }
    if (auto stream = backend::proxy::resolve_stream(
            video_id, setup.instances ? *setup.instances : backend::proxy::instances(), setup.proxy)) {
        return ResolvedStream {stream->url, stream->quality};
    }
    return std::nullopt;
}

std::unique_ptr<app::LumeApp> shot_app(const LiveShotsSetup& setup, model::Library library,
    model::Screen screen, std::shared_ptr<orvo::media::ImageStore> store)
{
    // Every still uses setup.app_options and the fixed kShotWidth x kShotHeight viewport, the same
    // size write_shot's frame draws at.
    auto app = std::make_unique<app::LumeApp>(setup.app_options);
    app->with_viewport(kShotWidth, kShotHeight);
    app->with_library(std::move(library));
    app->with_screen(std::move(screen));
    app->with_image_store(std::move(store));
    return app;
}

// The watch still; a missing stream skips it. Only a failed drawing is an error.
std::expected<void, std::string> watch_still(const std::filesystem::path& directory,
    const backend::Backend& ytdlp, ModeOutput& output, const LiveShotsSetup& setup)
{
    // The watch still always uses this fixed id, never the search query.
    const std::string id(kDefaultProbeVideo);
    output.out(fmt::format("live-shots[watch]: metadata + rangeable stream for [{}]…", id));
    // The fallback record stays unless yt-dlp answers with the Video variant; an error or any
    // other variant keeps it.
    model::Video video = fallback_video(id);
    if (auto details = ytdlp.video(id)) {
        if (const auto* found = details->get_if<BackendResult::Video>()) {
            video = found->video;
        }
    }
    const auto stream = resolve_stream(ytdlp, id, setup);
    // A missing stream returns success, so the search, home and playlist stills still run.
    if (!stream) {
        output.err(
            "live-shots[watch]: no Invidious proxy served bytes and no direct URL resolved — skipped the "
            "watch still (reported honestly, not faked).");
        return {};
    }
    output.out(
        fmt::format("  resolved {} stream; decoding a real frame via the media engine…", stream->quality));

    // The library holds only this one video and its channel, marked as live content.
    model::Library library = sample::empty_library();
    library.ensure_channel(video.channel_id, video.channel_name);
    library.upsert_video(video);
    library.connection = "live";
    library.live = true;

    auto store = setup.new_image_store();
    // The avatar is best effort: a failed or non-Channel answer just leaves the channel without
    // one. When there is a URL, the store gets up to 20 s to load it before drawing.
    if (auto channel = ytdlp.channel(video.channel_id)) {
        if (const auto* page = channel->get_if<BackendResult::Channel>()) {
            library.set_channel_avatar(page->channel.id, page->channel.avatar_url);
            if (!page->channel.avatar_url.empty()) {
                output.out(fmt::format("  creator avatar: {}", short_url(page->channel.avatar_url)));
                static_cast<void>(store->get(page->channel.avatar_url));
                store->block_until_idle(20s);
            }
        }
    }

    auto app = shot_app(setup, std::move(library), model::Screen::home(), std::move(store));
    app->with_playing_stream(id, stream->url);
    // A frame_width of zero or less after settling means no picture was decoded; the still is
    // written anyway, with only a message on the error stream.
    settle_player(*app);
    if (app->player()->state().frame_width <= 0) {
        output.err(
            "live-shots[watch]: the media engine decoded no picture in time — the watch still shows the "
            "player without one (not faked).");
    }
    const auto path = directory / "watch.png";
    // A write failure is passed up unchanged and ends the run.
    if (auto written = write_shot(*app, path, output); !written) {
        return written;
    }
    output.out(fmt::format("  wrote {}", path.string()));
    return {};
}

// What the playlist still needs from the search: the result playlists, in search order.
struct SearchStills {
    std::vector<model::Playlist> playlists;
};

// The search and home stills; answers the result playlists for the playlist still, or
// none when the search gave nothing to draw.
std::expected<std::optional<SearchStills>, std::string> search_stills(const std::filesystem::path& directory,
    std::string_view query, const backend::Backend& ytdlp, const backend::live::LiveBackend& live,
    ModeOutput& output, const LiveShotsSetup& setup)
{
    output.out(fmt::format("live-shots[search]: skimmer search for {}…", debug_quoted(query)));
    auto found = live.search_items(query);
    // A failed search and an empty result both return an empty optional rather than an error, so
    // the run stays successful and the playlist still is skipped.
    if (!found) {
        output.err(fmt::format("live-shots[search]: skimmer search failed: {}", found.error()));
        return std::nullopt;
    }
    const auto& items = *found;
    if (items.videos.empty() && items.playlists.empty() && items.channels.empty()) {
        output.err("live-shots[search]: empty result set — skipping search/home/playlist stills.");
        return std::nullopt;
    }
    output.out(fmt::format("  {} videos, {} playlists, {} creators", items.videos.size(),
        items.playlists.size(), items.channels.size()));

    model::Library library = sample::empty_library();
    // Video channels go in first, then playlist owners, then creator rows. share_channel_avatars
    // runs once all three are in, and again after the yt-dlp fill-ins below.
    for (const auto& video : items.videos) {
        library.ensure_channel(video.channel_id, video.channel_name);
        library.fill_channel_avatar(video.channel_id, video.channel_name, video.channel_avatar_url);
        library.upsert_video(video);
    }
    for (const auto& playlist : items.playlists) {
        library.ensure_channel(playlist.channel_id, playlist.channel_name);
        library.upsert_playlist(playlist);
    }
    for (const auto& channel : items.channels) {
        library.fill_channel_avatar(channel.id, channel.name, channel.avatar_url);
        library.upsert_channel(channel);
    }
    library.share_channel_avatars();

    // The channels of result videos still without an avatar, most videos first (ties in
    // the order they first appear), asked of yt-dlp for at most five.
    std::vector<std::pair<std::string, std::size_t>> missing;
    for (const auto& video : items.videos) {
        const model::Channel* channel = library.channel(video.channel_id);
        if (channel != nullptr && !channel->avatar_url.empty()) {
            continue;
        }
        // The linear find keeps first-seen order; for videos of channels A, B, A, none with an
        // avatar, the list becomes (A,2), (B,1).
        auto counted
            = std::ranges::find(missing, video.channel_id, &std::pair<std::string, std::size_t>::first);
        if (counted == missing.end()) {
            missing.emplace_back(video.channel_id, 1);
        } else {
            ++counted->second;
        }
    }
    // The stable sort puts the highest counts first and keeps first-seen order among ties: counts
    // A1, B2, C2 become B, C, A.
    std::ranges::stable_sort(missing, std::greater {}, &std::pair<std::string, std::size_t>::second);
    for (std::size_t i = 0; i < missing.size() && i < 5; ++i) {
        auto channel = ytdlp.channel(missing[i].first);
        // A failed or non-Channel answer is skipped without a message.
        const auto* page = channel ? channel->get_if<BackendResult::Channel>() : nullptr;
        if (page != nullptr) {
            library.fill_channel_avatar(page->channel.id, page->channel.name, page->channel.avatar_url);
            output.out(fmt::format("  fetched avatar for {}: {}", debug_quoted(page->channel.name),
                short_url(page->channel.avatar_url)));
        }
    }
    library.share_channel_avatars();

    // Both query fields get the query. The result lists are cleared, then refilled with ids only,
    // in search order.
    library.search_query = std::string(query);
    library.results_query = std::string(query);
    library.result_videos.clear();
    library.result_playlists.clear();
    library.result_channels.clear();
    for (const auto& video : items.videos) {
        library.result_videos.push_back(video.id);
    }
    for (const auto& playlist : items.playlists) {
        library.result_playlists.push_back(playlist.id);
    }
    for (const auto& channel : items.channels) {
        library.result_channels.push_back(channel.id);
    }
    library.connection = "live";
    library.live = true;

    auto store = setup.new_image_store();
    // The URLs are video thumbnails, the avatars of every library channel (including the yt-dlp
    // fill-ins) and playlist thumbnails. Empty ones are left out of the count and skipped by
    // image_store_get.
    std::vector<std::string> urls;
    for (const auto& video : items.videos) {
        urls.push_back(video.thumbnail_url);
    }
    for (const auto& channel : library.channels) {
        urls.push_back(channel.avatar_url);
    }
    for (const auto& playlist : items.playlists) {
        urls.push_back(playlist.thumbnail_url);
    }
    output.out(fmt::format("  prewarming {} thumbnails + avatars…",
        std::ranges::count_if(urls, [](const std::string& url) { return !url.empty(); })));
    image_store_get(*store, urls);
    // The wait is capped at 45 s; whatever is still loading is reported and the stills are drawn
    // without it.
    store->block_until_idle(45s);
    output.out(fmt::format("  images settled: {} still pending", store->pending()));

    // A diagnostic dump of each channel record as it will be drawn: whether it has an avatar URL
    // and whether the store holds a decoded image for it.
    output.out("  -- render-time channel-record state --");
    for (const auto& channel : library.channels) {
        const bool decoded = !channel.avatar_url.empty() && store->get(channel.avatar_url) != nullptr;
        output.out(fmt::format("     id={} name={} avatar={} store={}", debug_quoted(channel.id),
            debug_quoted(channel.name), channel.avatar_url.empty() ? "<EMPTY>" : "set",
            decoded ? "DECODED" : "miss"));
    }

    {
        // The library is copied into each app, and both apps share one store, so the home still
        // reuses the images already decoded for search.
        auto app = shot_app(setup, library, model::Screen::search(std::string(query)), store);
        const auto path = directory / "search.png";
        // A draw failure returns here, so home.png is not attempted.
        ORVO_TRY_VOID(write_shot(*app, path, output));
        output.out(fmt::format("  wrote {}", path.string()));
    }
    {
        auto app = shot_app(setup, library, model::Screen::home(), store);
        const auto path = directory / "home.png";
        ORVO_TRY_VOID(write_shot(*app, path, output));
        output.out(fmt::format("  wrote {}", path.string()));
    }
    // The playlists are returned even when there are none; playlist_still then finds nothing to
    // resolve and skips with a message.
    return SearchStills {items.playlists};
}

std::expected<void, std::string> playlist_still(const std::filesystem::path& directory,
    std::span<const model::Playlist> playlists, const backend::Backend& ytdlp, ModeOutput& output,
    const LiveShotsSetup& setup)
{
    std::optional<backend::PlaylistContents> contents;
    // The first playlist that yt-dlp resolves is used; failed fetches quietly move on to the next
    // one.
    for (const auto& playlist : playlists) {
        output.out(fmt::format("live-shots[playlist]: fetching {} via yt-dlp…", playlist.id));
        if (auto fetched = ytdlp.playlist(playlist.id)) {
            contents = std::move(*fetched);
            break;
        }
    }
    if (!contents) {
        output.err("live-shots[playlist]: no listed playlist resolved — skipping playlist still.");
        return {};
    }

    model::Library library = sample::empty_library();
    for (const auto& video : contents->videos) {
        library.ensure_channel(video.channel_id, video.channel_name);
        library.set_channel_avatar(video.channel_id, video.channel_avatar_url);
        library.upsert_video(video);
    }
    library.ensure_channel(contents->playlist.channel_id, contents->playlist.channel_name);
    library.upsert_playlist(contents->playlist);

    auto store = setup.new_image_store();
    // The playlist's own thumbnail comes first, then each video's; the store gets up to 30 s to
    // load them.
    std::vector<std::string> urls {contents->playlist.thumbnail_url};
    for (const auto& video : contents->videos) {
        urls.push_back(video.thumbnail_url);
    }
    image_store_get(*store, urls);
    store->block_until_idle(30s);

    auto app = shot_app(
        setup, std::move(library), model::Screen::playlist(contents->playlist.id), std::move(store));
    const auto path = directory / "playlist.png";
    if (auto written = write_shot(*app, path, output); !written) {
        return written;
    }
    output.out(fmt::format("  wrote {} ({} videos)", path.string(), contents->videos.size()));
    return {};
}

} // namespace

LiveShotsSetup live_shots_setup()
{
    LiveShotsSetup setup;
    setup.live = live_maker();
    // Every call of new_image_store yields a separate store, so stills do not share cached images
    // unless a caller passes one store along.
    setup.new_image_store = [] { return app::new_image_store(); };
    setup.app_options.open_history
        = [](std::string_view) { return history_store::OwnerHistoryStore::in_memory(); };
    return setup;
}

orvo_ui::theme::Theme shots_theme()
{
    const char* chosen = std::getenv("ORVO_SHOTS_THEME");
    // An unset variable reads as empty and gives dark. Matching is exact, so "Light" or "LIGHT"
    // also gives dark.
    const std::string_view name = chosen != nullptr ? chosen : "";
    if (name == "light") {
        return orvo_ui::theme::Theme::light();
    }
    if (name == "high-contrast") {
        return orvo_ui::theme::Theme::high_contrast();
    }
    return orvo_ui::theme::Theme::dark();
}

std::expected<void, std::string> write_shot(
    orvo_ui::widget::Widget& root, const std::filesystem::path& path, ModeOutput& output)
{
    // The frame is marked still and synced both before and after layout, ahead of draw. Each
    // failure is wrapped with its own kind name and the quoted message.
    orvo_ui::launch::ShotFrame frame(kShotWidth, kShotHeight, shots_theme());
    frame.set_still(true);
    frame.sync(root);
    if (auto laid = frame.layout(root); !laid) {
        return std::unexpected(fmt::format("WidgetLayoutError({})", debug_quoted(laid.error().message)));
    }
    frame.sync(root);
    auto image = frame.draw(root);
    if (!image) {
        return std::unexpected(fmt::format("ShotError({})", debug_quoted(image.error().message)));
    }
    if (auto written = orvo_ui::launch::ShotFrame::write_png(*image, path); !written) {
        return std::unexpected(fmt::format("ShotError({})", debug_quoted(written.error().message)));
    }
    output.out(fmt::format("lume: wrote shot to {}", path.string()));
    return {};
}

model::Video fallback_video(std::string_view video_id)
{
    model::Video video;
    video.id = std::string(video_id);
    video.title = std::string(kFallbackTitle);
    video.channel_name = std::string(kFallbackChannel);
    // Both seeds and the thumbnail URL are derived from the id; views and the other fields keep
    // their defaults.
    video.channel_seed = video.id;
    video.seed = video.id;
    video.thumbnail_url = model::thumbnail_url(video_id);
    video.category = "Video";
    return video;
}

ModeResult run_live_shots(const std::filesystem::path& directory, std::string_view query, ModeOutput& output,
    const LiveShotsSetup& setup)
{
    std::error_code ignored;
    // A failure to create the directory is ignored here and shows up later as a write_png error.
    std::filesystem::create_directories(directory, ignored);
    auto ytdlp = setup.ytdlp();
    if (!ytdlp) {
        return fail(fmt::format("yt-dlp backend: {}", ytdlp.error()));
    }
    // The watch still is drawn before the skimmer backend is built, so a skimmer construction
    // failure fails the run even after watch.png has been written.
    ORVO_TRY_VOID(watch_still(directory, **ytdlp, output, setup));

    auto live = setup.live();
    if (!live) {
        return fail(fmt::format("skimmer backend: {}", live.error()));
    }
    ORVO_TRY(searched, search_stills(directory, query, **ytdlp, **live, output, setup));
    // The outer optional was checked by ORVO_TRY; this checks whether the search produced stills
    // at all.
    if (*searched) {
        ORVO_TRY_VOID(playlist_still(directory, (*searched)->playlists, **ytdlp, output, setup));
    }
    output.out(fmt::format("live-shots: done ({})", directory.string()));
    // Zero is the success result, returned even when some stills were skipped.
    return 0;
}

} // namespace entry
