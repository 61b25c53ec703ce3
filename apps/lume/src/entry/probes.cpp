/*
 * Diagnostic modes that run the backends, media engine and image store against live services and
 * print what came back. Every line goes through ModeOutput, which either prints to stdout or
 * stderr and flushes each line, or collects the text in buffers when captured. Each probe_* mode
 * builds its backend with a maker and hands it to a probe_*_with function, which can also be given
 * an already built backend. Results are 0 for success, kFoundNothing or kNoFrame when nothing
 * usable came back, and fail(...) or a backend error string otherwise. The avatar probe compares
 * two ways of giving yt-dlp videos a skimmer avatar: by channel id and by fold_name.
 */
#include "entry/probes.hpp"

#include "app/image_loading.hpp"
#include "backend/live/live_backend.hpp"
#include "backend/ytdlp/yt_dlp_backend.hpp"
#include "entry/launch.hpp"
#include "fetch/backend_factory.hpp"
#include "orvo/base/debug.hpp"
#include "orvo/base/text.hpp"
#include "orvo/base/try.hpp"
#include "orvo/media/media_engine.hpp"

#include <fmt/format.h>

#include <array>
#include <cstdio>
#include <map>
#include <thread>
#include <unordered_set>

namespace entry {
namespace {

using backend::BackendResult;

// The probes return this as their ModeResult, carrying the debug form of the backend error.
std::unexpected<std::string> backend_fail(const backend::BackendError& error)
{
    return std::unexpected(orvo::debug::debug_string(error));
}

// Gives nullptr for any variant other than Videos, which callers treat as an answer with no
// videos.
const std::vector<model::Video>* videos_of(const BackendResult& result)
{
    const auto* videos = result.get_if<BackendResult::Videos>();
    return videos != nullptr ? &videos->videos : nullptr;
}

std::string first_title(const std::vector<model::Video>& videos)
{
    return debug_quoted(videos.empty() ? std::string_view("<none>") : std::string_view(videos.front().title));
}

void write_stream(std::FILE* stream, std::string_view line)
{
    // The line is written raw with a newline added. The flush after every line keeps stdout and
    // stderr lines in the order written and shows progress during long network waits.
    std::fwrite(line.data(), 1, line.size(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

} // namespace

ModeOutput ModeOutput::captured()
{
    ModeOutput output;
    // Captured output is only gathered into the out_ and err_ buffers, one newline-terminated line
    // per call; nothing is printed.
    output.capture_ = true;
    return output;
}

void ModeOutput::out(std::string_view line)
{
    if (capture_) {
        out_.append(line).push_back('\n');
    } else {
        write_stream(stdout, line);
    }
}

void ModeOutput::err(std::string_view line)
{
    if (capture_) {
        err_.append(line).push_back('\n');
    } else {
        write_stream(stderr, line);
    }
}

BackendMaker ytdlp_backend_maker()
{
    // Probing is delayed until the maker is called. On failure only the probe error's message is
    // kept; on success the probed backend is moved onto the heap.
    return []() -> std::expected<std::unique_ptr<backend::Backend>, std::string> {
        auto probed = backend::YtDlpBackend::probe();
        if (!probed) {
            return std::unexpected(probed.error().message);
        }
        return std::make_unique<backend::YtDlpBackend>(std::move(*probed));
    };
}

LiveMaker live_maker()
{
    return [] { return backend::live::LiveBackend::create(api::live_client_settings()); };
}

BackendMaker live_backend_maker()
{
    return []() -> std::expected<std::unique_ptr<backend::Backend>, std::string> {
        // ORVO_TRY passes the construction error on unchanged; the LiveBackend pointer is then
        // converted to a plain Backend pointer.
        ORVO_TRY(made, live_maker()());
        return std::unique_ptr<backend::Backend>(std::move(*made));
    };
}

// yt-dlp probe.

ModeResult probe_ytdlp(std::string_view query, ModeOutput& output)
{
    // Progress messages go to stderr while results go to stdout.
    output.err("probe-ytdlp: constructing the yt-dlp backend…");
    auto ytdlp = ytdlp_backend_maker()();
    if (!ytdlp) {
        return fail(fmt::format("yt-dlp backend: {}", ytdlp.error()));
    }
    return probe_ytdlp_with(**ytdlp, query, output);
}

ModeResult probe_ytdlp_with(const backend::Backend& ytdlp, std::string_view query, ModeOutput& output)
{
    output.out(fmt::format("probe-ytdlp: backend = {}", ytdlp.name()));
    output.out(fmt::format("probe-ytdlp: searching YouTube for {} …", debug_quoted(query)));
    auto found = ytdlp.search(query);
    // Here a search error ends the probe with the backend error, unlike probe_backend_with, which
    // reports it and returns kFoundNothing.
    if (!found) {
        return backend_fail(found.error());
    }
    const auto* videos = videos_of(*found);
    if (videos == nullptr) {
        // Another kind of answer holds no video: the search found nothing to show.
        output.out("probe-ytdlp: unexpected result variant");
        return kFoundNothing;
    }
    output.out(fmt::format("  {} REAL results from YouTube:", videos->size()));
    // At most ten results are listed. The emptiness check comes after the listing, so "0 REAL
    // results" still prints first.
    for (std::size_t i = 0; i < videos->size() && i < 10; ++i) {
        const auto& video = (*videos)[i];
        output.out(fmt::format("  {:>2}. [{}] {} — {} ({} views)", i + 1, video.id, video.title,
            video.channel_name, video.views));
        output.out(fmt::format("        thumb={}", short_url(video.thumbnail_url)));
    }
    if (videos->empty()) {
        output.err("probe-ytdlp: EMPTY result set — reached yt-dlp but nothing parsed.");
        return kFoundNothing;
    }
    const model::Video first = videos->front();

    output.out("");
    output.out(fmt::format("probe-ytdlp: video_details [{}] …", first.id));
    auto details = ytdlp.video(first.id);
    // Errors from the details and channel calls are fatal in this probe; an answer of another
    // variant is skipped without a message.
    if (!details) {
        return backend_fail(details.error());
    }
    if (const auto* video = details->get_if<BackendResult::Video>()) {
        output.out(fmt::format("  title={} channel={} views={} likes={} desc_len={}",
            debug_quoted(video->video.title), debug_quoted(video->video.channel_name), video->video.views,
            video->video.likes, video->video.description.size()));
        output.out(fmt::format("  thumb={}", short_url(video->video.thumbnail_url)));
    }

    output.out("");
    output.out(fmt::format("probe-ytdlp: channel [{}] …", first.channel_id));
    auto channel = ytdlp.channel(first.channel_id);
    if (!channel) {
        return backend_fail(channel.error());
    }
    if (const auto* page = channel->get_if<BackendResult::Channel>()) {
        output.out(
            fmt::format("  {} ({} subscribers, verified={}); {} uploads", debug_quoted(page->channel.name),
                page->channel.subscribers, page->channel.verified, page->uploads.size()));
        output.out(fmt::format("  avatar_url = {}", short_url(page->channel.avatar_url)));
        output.out(fmt::format("  banner_url = {}", short_url(page->channel.banner_url)));
        // Missing avatar or banner URLs only warn; the probe still returns 0.
        if (page->channel.avatar_url.empty() || page->channel.banner_url.empty()) {
            output.err("probe-ytdlp: WARNING — channel avatar/banner url missing.");
        }
        // At most three uploads are listed.
        for (std::size_t i = 0; i < page->uploads.size() && i < 3; ++i) {
            const auto& upload = page->uploads[i];
            output.out(fmt::format(
                "    upload [{}] {} — thumb={}", upload.id, upload.title, short_url(upload.thumbnail_url)));
        }
    }
    return 0;
}

// Backend probe.

ModeResult probe_backend(const BackendMaker& live, std::string_view query, ModeOutput& output)
{
    output.err("probe: constructing the live skimmer backend…");
    auto made = live();
    if (!made) {
        return fail(fmt::format("live backend construction failed: {}", made.error()));
    }
    return probe_backend_with(**made, query, output);
}

ModeResult probe_backend_with(const backend::Backend& live, std::string_view query, ModeOutput& output)
{
    output.out(fmt::format("probe: backend = {}", live.name()));
    output.out(fmt::format("probe: searching YouTube for {} …", debug_quoted(query)));
    // Only the search decides the result here. Failures of the details, related, channel and
    // trending calls are reported on stderr, and the probe still returns 0.
    auto found = live.search(query);
    if (!found) {
        output.err(fmt::format("probe: LIVE SEARCH FAILED (network/parse): {}", found.error()));
        return kFoundNothing;
    }
    const auto* videos = videos_of(*found);
    if (videos == nullptr) {
        // Another kind of answer holds no video: the search found nothing to show.
        std::string shown;
        // debug_fmt appends the debug form of the unexpected answer to shown.
        backend::debug_fmt(shown, *found);
        output.out(fmt::format("probe: unexpected result variant: {}", shown));
        return kFoundNothing;
    }
    output.out(fmt::format("probe: {} REAL results from YouTube:", videos->size()));
    // At most fifteen results are listed.
    for (std::size_t i = 0; i < videos->size() && i < 15; ++i) {
        const auto& video = (*videos)[i];
        output.out(fmt::format("  {:>2}. [{}] {}  — {} ({} views)", i + 1, video.id, video.title,
            video.channel_name, video.views));
    }
    if (videos->empty()) {
        output.err("probe: EMPTY result set — network reached YouTube but no videos parsed.");
        return kFoundNothing;
    }
    const model::Video first = videos->front();

    output.out("");
    output.out(fmt::format("probe: video_details [{}] …", first.id));
    if (auto details = live.video(first.id); !details) {
        output.err(fmt::format("  video_details failed: {}", details.error()));
    } else if (const auto* video = details->get_if<BackendResult::Video>()) {
        output.out(fmt::format("  title={} channel={} views={} likes={} desc_len={}",
            debug_quoted(video->video.title), debug_quoted(video->video.channel_name), video->video.views,
            video->video.likes, video->video.description.size()));
    }

    output.out(fmt::format("probe: related [{}] …", first.id));
    if (auto related = live.related(first.id); !related) {
        output.err(fmt::format("  related failed: {}", related.error()));
    } else if (const auto* list = videos_of(*related)) {
        output.out(fmt::format("  {} recommendations; first: {}", list->size(), first_title(*list)));
    }

    output.out(fmt::format("probe: channel_videos [{}] …", first.channel_id));
    if (auto channel = live.channel(first.channel_id); !channel) {
        output.err(fmt::format("  channel_videos failed: {}", channel.error()));
    } else if (const auto* page = channel->get_if<BackendResult::Channel>()) {
        output.out(fmt::format("  {} ({} subs, verified={}); {} uploads; first: {}",
            debug_quoted(page->channel.name), page->channel.subscribers, page->channel.verified,
            page->uploads.size(), first_title(page->uploads)));
    }

    output.out("probe: trending …");
    if (auto trending = live.trending(); !trending) {
        output.err(fmt::format("  trending failed: {}", trending.error()));
    } else if (const auto* list = videos_of(*trending)) {
        output.out(fmt::format("  {} videos; first: {}", list->size(), first_title(*list)));
    }
    return 0;
}

// Trending probe.

ModeResult probe_trending(const BackendMaker& live, ModeOutput& output)
{
    output.err("probe-trending: constructing the live skimmer backend…");
    auto made = live();
    if (!made) {
        return fail(fmt::format("live backend construction failed: {}", made.error()));
    }
    return probe_trending_with(**made, output);
}

ModeResult probe_trending_with(const backend::Backend& live, ModeOutput& output)
{
    output.out("probe-trending: calling the dedicated trending endpoint (FEtrending)…");
    // The dedicated trending call never decides the result; it is only reported. An error, a
    // non-empty list, or anything else (an empty list or a non-Videos variant) each gets its own
    // line.
    auto trending = live.trending();
    const auto* listed = trending ? videos_of(*trending) : nullptr;
    if (!trending) {
        output.out(
            fmt::format("  dedicated endpoint FAILED (as expected, it is retired): {}", trending.error()));
    } else if (listed != nullptr && !listed->empty()) {
        output.out(fmt::format("  REAL trending returned {} videos:", listed->size()));
        for (std::size_t i = 0; i < listed->size() && i < 15; ++i) {
            const auto& video = (*listed)[i];
            output.out(
                fmt::format("  {:>2}. [{}] {} — {}", i + 1, video.id, video.title, video.channel_name));
        }
    } else {
        output.out("  dedicated endpoint returned EMPTY (no error, no videos).");
    }

    output.out("");
    output.out("probe-trending: composing a REAL popular feed via view-count-sorted, last-week search…");
    // The six topics are searched one by one, and a failure in one does not stop the rest.
    constexpr std::array<std::string_view, 6> topics {
        "news", "music", "gaming", "technology", "sports", "science"};
    std::size_t total = 0;
    for (const std::string_view topic : topics) {
        auto popular = live.popular_search(topic);
        const auto* videos = popular ? videos_of(*popular) : nullptr;
        if (!popular) {
            output.err(fmt::format("  {:>10}: FAILED: {}", topic, popular.error()));
        } else if (videos != nullptr && !videos->empty()) {
            total += videos->size();
            const auto& top = videos->front();
            output.out(fmt::format("  {:>10}: {} popular videos; top: [{}] {} ({} views)", topic,
                videos->size(), top.id, top.title, top.views));
        } else {
            output.out(fmt::format("  {:>10}: empty", topic));
        }
    }
    // total only counts non-empty Videos answers. For example, 20 news results with every other
    // topic failing gives total 20 and success; all six failing or empty gives kFoundNothing, even
    // if the dedicated endpoint returned videos.
    if (total == 0) {
        output.err("probe-trending: no popular results at all — network/parse failure.");
        return kFoundNothing;
    }
    output.out(fmt::format("probe-trending: composed feed draws on {} real popular videos across {} topics.",
        total, topics.size()));
    return 0;
}

// Engine probe.

std::uint64_t frame_checksum(std::span<const std::uint8_t> pixels)
{
    // Only every 97th byte, starting at byte 0, is folded in, with an xor and a 64-bit multiply
    // that wraps. A 100-byte buffer uses bytes 0 and 97, and an empty buffer returns the starting
    // value. Frames that differ only in unsampled bytes get the same checksum.
    std::uint64_t value = 0x14650FB0739D0383ULL;
    for (std::size_t i = 0; i < pixels.size(); i += 97) {
        value = (value ^ pixels[i]) * 0x100000001B3ULL;
    }
    return value;
}

ModeResult probe_engine(std::string_view video_id, ModeOutput& output, const EngineProbeLimits& limits)
{
    output.err("probe-engine: constructing the yt-dlp backend…");
    // This builds the yt-dlp backend directly rather than through a maker. The stream is resolved
    // in the same order as in the live shots: direct source first, then the proxy instances.
    auto ytdlp = backend::YtDlpBackend::probe();
    if (!ytdlp) {
        return fail(fmt::format("yt-dlp backend: {}", ytdlp.error()));
    }
    std::string url;
    std::string quality;
    if (auto source = ytdlp->resolve_source(video_id)) {
        url = source->url;
        quality = source->quality;
    } else if (auto stream = backend::proxy::resolve_stream(video_id,
                   limits.instances ? *limits.instances : backend::proxy::instances(), limits.proxy)) {
        url = stream->url;
        quality = stream->quality;
    } else {
        return fail("no directly-playable stream resolved");
    }
    output.out(fmt::format("probe-engine: resolved {}; url(host)={}", quality, short_url(url)));

    auto engine = orvo::media::MediaEngine::create();
    if (!engine) {
        return fail(fmt::format("media engine: {}", engine.error().message));
    }
    output.out(
        fmt::format("probe-engine: engine real_decode={} (decode compiled=true)", engine->real_decode()));
    // The watch window is measured from just after play, so time spent opening the stream is not
    // counted.
    if (auto opened = engine->open(orvo::media::MediaSource::from_url(url)); !opened) {
        return fail(fmt::format("media engine: {}", opened.error().message));
    }
    engine->play();
    const auto deadline = std::chrono::steady_clock::now() + limits.watch;

    std::unordered_set<std::uint64_t> distinct;
    bool errored = false;
    // Each pass drains all pending events, looks at the latest frame, then sleeps 15 ms, until the
    // deadline.
    while (std::chrono::steady_clock::now() < deadline) {
        for (const auto& event : engine->poll()) {
            if (const auto* buffering = std::get_if<orvo::media::BufferingEvent>(&event)) {
                // Only whole quarters are printed (0, 25, 50, 75 and 100), so 37% is silent.
                if (buffering->percent % 25 == 0) {
                    output.out(fmt::format("probe-engine: buffering {}%", buffering->percent));
                }
            } else if (const auto* duration = std::get_if<orvo::media::DurationEvent>(&event)) {
                output.out(fmt::format("probe-engine: duration known = {} ms", duration->ms));
            } else if (const auto* error = std::get_if<orvo::media::ErrorEvent>(&event)) {
                output.err(fmt::format("probe-engine: ENGINE ERROR: {}", error->message));
                // An engine error does not stop the loop; it only shows in the final message.
                errored = true;
            }
        }
        if (const auto* frame = engine->latest_frame()) {
            const std::uint64_t checksum = frame_checksum(frame->pixels);
            // The same frame can be returned on many passes, so the checksum set counts each
            // picture once. Every distinct picture is counted, but only the first three are
            // printed.
            if (distinct.insert(checksum).second && distinct.size() <= 3) {
                output.out(fmt::format("  frame {}: {}x{} pts={}ms checksum=0x{:016x}", distinct.size(),
                    frame->width, frame->height, frame->pts_ms, checksum));
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }

    const auto duration = engine->duration_ms();
    output.out(fmt::format("probe-engine: {} DISTINCT frames; final pos={}ms dur={}ms buffering={}%",
        distinct.size(), engine->position_ms(),
        duration ? fmt::format("Some({})", *duration) : std::string("None"), engine->buffering_percent()));
    // A run with no frame at all returns kNoFrame whether or not the engine reported an error.
    if (distinct.empty()) {
        output.err(fmt::format(
            "probe-engine: the media engine produced NO frame (errored={}) — reported honestly, not faked.",
            errored));
        return kNoFrame;
    }
    output.out(fmt::format(
        "probe-engine: REAL playback through the media engine — {} distinct pictures.", distinct.size()));
    return 0;
}

// Avatar probe.

std::string_view image_format_name(std::span<const std::uint8_t> bytes)
{
    const auto starts = [&](std::string_view prefix, std::size_t at = 0) {
        // The prefix is checked at offset `at` with a length check first, so a short buffer never
        // matches. Characters are compared as unsigned bytes against the data.
        return bytes.size() >= at + prefix.size()
            && std::equal(prefix.begin(), prefix.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
    };
    if (starts("\xFF\xD8\xFF")) {
        return "JPEG";
    }
    if (starts("\x89PNG")) {
        return "PNG";
    }
    // WEBP needs both tags, "RIFF" at offset 0 and "WEBP" at offset 8, so fewer than 12 bytes
    // always gives another answer.
    if (starts("RIFF") && starts("WEBP", 8)) {
        return "WEBP";
    }
    if (starts("GIF8")) {
        return "GIF";
    }
    return "OTHER";
}

void probe_avatar_fetch(FetchTest& test, std::string_view label, const std::string& url, ModeOutput& output)
{
    // Empty URLs are skipped, and so are URLs already tested: insert returns false for a
    // duplicate, so each URL is fetched once per FetchTest.
    if (url.empty() || !test.tested.insert(url).second) {
        return;
    }
    // The first get starts the load, the wait gives it up to 15 s, and the second get shows
    // whether a decoded image is there. The raw fetch runs separately, so transport and decoding
    // are reported apart; a missing fetcher counts as a failed fetch.
    static_cast<void>(test.store->get(url));
    test.store->block_until_idle(std::chrono::seconds(15));
    const bool decoded = test.store->get(url) != nullptr;
    const auto bytes = test.fetcher ? test.fetcher(url) : std::nullopt;
    if (!bytes) {
        output.out(fmt::format("  {}: FETCH FAILED (store.decode={}) — {}", label, decoded, short_url(url)));
        return;
    }
    output.out(fmt::format("  {}: {} bytes, format={}, ImageStore.decode={} — {}", label, bytes->size(),
        image_format_name(*bytes), decoded ? "OK" : "FAILED", short_url(url)));
}

AvatarProbeSetup avatar_probe_setup()
{
    AvatarProbeSetup setup;
    setup.new_image_store = [] { return app::new_image_store(); };
    setup.fetcher = app::image_fetcher();
    return setup;
}

namespace {

std::string avatar_or(std::string_view url, std::string_view missing)
{
    return url.empty() ? std::string(missing) : short_url(url);
}

void print_channel(ModeOutput& output, std::string_view who, std::string_view id,
    const backend::Answer<BackendResult>& answer)
{
    // Three cases are reported: a failed answer, a Channel answer with its fields, and any other
    // variant.
    if (!answer) {
        output.out(fmt::format("  {} channel FAILED: {}", who, answer.error()));
    } else if (const auto* page = answer->get_if<BackendResult::Channel>()) {
        output.out(fmt::format("  {} channel({}) → id={} name={} subs={} avatar={}", who, id,
            debug_quoted(page->channel.id), debug_quoted(page->channel.name), page->channel.subscribers,
            avatar_or(page->channel.avatar_url, "<EMPTY>")));
    } else {
        output.out(fmt::format("  {} channel: unexpected variant", who));
    }
}

} // namespace

ModeResult probe_avatars(std::string_view query, ModeOutput& output, const AvatarProbeSetup& setup)
{
    output.err("probe-avatars: constructing yt-dlp + skimmer backends…");
    // Both backends must be built before anything is searched; either failure ends the probe.
    auto ytdlp = setup.ytdlp();
    if (!ytdlp) {
        return fail(fmt::format("yt-dlp: {}", ytdlp.error()));
    }
    auto live = setup.live();
    if (!live) {
        return fail(fmt::format("skimmer: {}", live.error()));
    }

    output.out("");
    output.out(fmt::format("== yt-dlp search {} ==", debug_quoted(query)));
    auto searched = (*ytdlp)->search(query);
    if (!searched) {
        return backend_fail(searched.error());
    }
    const std::vector<model::Video> none;
    const auto* found = videos_of(*searched);
    // A non-Videos answer is treated as an empty list through the local `none`, so the matching
    // counts below show 0 out of 0.
    const std::vector<model::Video>& yt_videos = found != nullptr ? *found : none;
    // Only the first twelve videos are printed, but all of them are counted per channel.
    for (std::size_t i = 0; i < yt_videos.size() && i < 12; ++i) {
        const auto& video = yt_videos[i];
        output.out(
            fmt::format("  [{}] chan_id={} name={} avatar={}", video.id, debug_quoted(video.channel_id),
                debug_quoted(video.channel_name), video.channel_avatar_url.empty() ? "<EMPTY>" : "present"));
    }
    // Videos per channel id, with the name of the first video of each, in first-seen order.
    std::vector<std::tuple<std::string, std::string, std::size_t>> per_channel;
    for (const auto& video : yt_videos) {
        auto seen = std::ranges::find_if(
            per_channel, [&](const auto& entry) { return std::get<0>(entry) == video.channel_id; });
        if (seen == per_channel.end()) {
            per_channel.emplace_back(video.channel_id, video.channel_name, 1);
        } else {
            ++std::get<2>(*seen);
        }
    }

    output.out("");
    output.out(fmt::format("== skimmer search_items {} ==", debug_quoted(query)));
    auto items = (*live)->search_items(query);
    if (!items) {
        return fail(items.error().message);
    }
    output.out(fmt::format("  {} videos, {} playlists, {} creators", items->videos.size(),
        items->playlists.size(), items->channels.size()));
    // Only the first URL seen for each channel id is kept. The first twelve skimmer videos are
    // entered before the creator rows, so a video-item avatar wins over a creator-row avatar for
    // the same id.
    std::vector<std::pair<std::string, std::string>> by_id; // in the order entered
    const auto enter = [&](const std::string& id, const std::string& url) {
        if (!id.empty() && !url.empty()
            && std::ranges::find(by_id, id, &std::pair<std::string, std::string>::first) == by_id.end()) {
            by_id.emplace_back(id, url);
        }
    };
    for (std::size_t i = 0; i < items->videos.size() && i < 12; ++i) {
        const auto& video = items->videos[i];
        output.out(
            fmt::format("  vid [{}] chan_id={} name={} avatar={}", video.id, debug_quoted(video.channel_id),
                debug_quoted(video.channel_name), avatar_or(video.channel_avatar_url, "<none>")));
        enter(video.channel_id, video.channel_avatar_url);
    }
    for (const auto& channel : items->channels) {
        output.out(fmt::format("  creator id={} name={} avatar={}", debug_quoted(channel.id),
            debug_quoted(channel.name), avatar_or(channel.avatar_url, "<none>")));
        enter(channel.id, channel.avatar_url);
    }

    output.out("");
    output.out("== fetch-test skimmer avatar URLs through the real ImageStore ==");
    {
        // All requests are queued first, then one shared wait of up to 30 s, then each entry is
        // reported.
        auto store = setup.new_image_store();
        for (const auto& [id, url] : by_id) {
            static_cast<void>(store->get(url));
        }
        store->block_until_idle(std::chrono::seconds(30));
        for (const auto& [id, url] : by_id) {
            output.out(fmt::format(
                "  {} id={}", store->get(url) != nullptr ? "DECODED" : "FAILED ", debug_quoted(id)));
            output.out(fmt::format("     {}", url));
        }
    }

    output.out("");
    const auto by_id_has = [&](const std::string& id) {
        return std::ranges::find(by_id, id, &std::pair<std::string, std::string>::first) != by_id.end();
    };
    // Counts the yt-dlp videos whose channel id has an entry in by_id. That only covers channels
    // from the first twelve skimmer videos and from the creator rows.
    output.out(fmt::format("== by-CHANNEL-ID fold match: {}/{} yt-dlp videos would get an avatar ==",
        std::ranges::count_if(
            yt_videos, [&](const model::Video& video) { return by_id_has(video.channel_id); }),
        yt_videos.size()));
    // Unlike by_id, the names come from every skimmer video, not just the first twelve, plus every
    // creator row that has an avatar, all folded with fold_name.
    std::set<std::string> names;
    for (const auto& video : items->videos) {
        if (!video.channel_avatar_url.empty()) {
            names.insert(fold_name(video.channel_name));
        }
    }
    for (const auto& channel : items->channels) {
        if (!channel.avatar_url.empty()) {
            names.insert(fold_name(channel.name));
        }
    }
    output.out(fmt::format("== by-NORMALIZED-NAME fold match: {}/{} yt-dlp videos would get an avatar ==",
        std::ranges::count_if(yt_videos,
            [&](const model::Video& video) { return names.contains(fold_name(video.channel_name)); }),
        yt_videos.size()));

    // max_element keeps the first of equal maxima, so ties go to the earliest-seen channel: counts
    // A2, B3, C3 pick B. An empty list gives end() and skips this section.
    const auto dominant = std::ranges::max_element(
        per_channel, std::less {}, [](const auto& entry) { return std::get<2>(entry); });
    if (dominant != per_channel.end()) {
        const auto& [id, name, count] = *dominant;
        output.out("");
        output.out(fmt::format("== dominant yt-dlp channel: {} id={} ({} videos) ==", debug_quoted(name),
            debug_quoted(id), count));
        // The same id is asked of both backends, so their channel records can be compared side by
        // side.
        print_channel(output, "yt-dlp", id, (*ytdlp)->channel(id));
        print_channel(output, "skimmer", id, (*live)->channel(id));
    }

    output.out("");
    output.out("== fetch + decode avatar URLs (real transport + ImageStore decoder) ==");
    // One FetchTest is shared by the four checks below, so a URL that turns up twice is only
    // fetched once.
    FetchTest test {{}, setup.new_image_store(), setup.fetcher};
    const auto first_video = std::ranges::find_if(
        items->videos, [](const model::Video& video) { return !video.channel_avatar_url.empty(); });
    if (first_video != items->videos.end()) {
        probe_avatar_fetch(test, "skimmer video-item avatar", first_video->channel_avatar_url, output);
    }
    const auto first_channel = std::ranges::find_if(
        items->channels, [](const model::Channel& channel) { return !channel.avatar_url.empty(); });
    if (first_channel != items->channels.end()) {
        probe_avatar_fetch(test, "skimmer creator-row avatar", first_channel->avatar_url, output);
    }
    if (dominant != per_channel.end()) {
        // The dominant channel is asked of yt-dlp a second time here; a failed or non-Channel
        // answer skips this check.
        if (auto page = (*ytdlp)->channel(std::get<0>(*dominant))) {
            if (const auto* channel = page->get_if<BackendResult::Channel>()) {
                probe_avatar_fetch(test, "yt-dlp channel-page avatar", channel->channel.avatar_url, output);
            }
        }
    }
    // A video thumbnail serves as the control: if it decodes while avatars fail, the fault lies
    // with the avatar URLs rather than the transport or decoder.
    const auto thumbnailed = std::ranges::find_if(
        items->videos, [](const model::Video& video) { return !video.thumbnail_url.empty(); });
    if (thumbnailed != items->videos.end()) {
        probe_avatar_fetch(test, "video thumbnail (control)", thumbnailed->thumbnail_url, output);
    }
    return 0;
}

std::string fold_name(std::string_view name)
{
    // Trims and then lowercases, so "  News Hour " and "news hour" fold to the same key.
    return orvo::text::to_lower(orvo::text::trim(name));
}

} // namespace entry
