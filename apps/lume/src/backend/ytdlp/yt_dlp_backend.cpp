/*
 * Runs the yt-dlp program for each backend request and maps its output onto records. `run` goes
 * through the bounded command runner and turns three kinds of failure into errors: the program
 * could not be run, the runner stopped it, or it exited unsuccessfully. For the last kind, the
 * cause is read from its final standard-error line. `run_json` and `listing` build on `run` for
 * the flat `-J` listings behind search, trending, channel and playlist. `print_fields` builds on
 * `run` for a single video's fields or its stream. Each public call builds the address first, then
 * runs, then converts through the records and video helpers.
 */
#include "backend/ytdlp/yt_dlp_backend.hpp"

#include "backend/ytdlp/addresses.hpp"
#include "backend/ytdlp/error_line.hpp"
#include "backend/ytdlp/records.hpp"
#include "backend/ytdlp/video_from_json.hpp"
#include "orvo/base/text.hpp"
#include "orvo/base/utf8.hpp"
#include "orvo/runtime/bounded_command.hpp"

#include <fmt/format.h>

#include <array>

namespace backend {

namespace {

using namespace std::chrono_literals;
using orvo::bounded_command::Termination;

// Kept as text because it goes straight into "ytsearch30:" and "--playlist-end 30".
constexpr std::string_view listing_size = "30";
constexpr auto search_timeout = 30s;
constexpr auto trending_timeout = 30s;
// Channel listings get the longest limit of these timeouts.
constexpr auto channel_timeout = 90s;
constexpr auto playlist_timeout = 60s;
constexpr auto print_timeout = 45s;

// yt-dlp tries the "/"-separated choices left to right. The order is https with both video and
// audio, then https mp4, then any https, then the best of anything. The last choice can still give
// a URL that is not https.
constexpr std::string_view stream_selector = "best[protocol^=https][vcodec!=none][acodec!=none]/"
                                             "best[ext=mp4][protocol^=https]/best[protocol^=https]/best";

// The order here is the order of the printed template and of the parsed object's keys.
// "thumbnails" is not printed, so the video's thumbnail comes from the default address.
constexpr std::array<std::string_view, 11> video_fields {"id", "title", "channel", "channel_id",
    "uploader_id", "view_count", "like_count", "duration", "upload_date", "description", "is_live"};

// Exactly the fields that `playback_source_from_json` reads.
constexpr std::array<std::string_view, 9> stream_fields {
    "url", "width", "height", "fps", "format_note", "resolution", "ext", "vcodec", "acodec"};

std::unexpected<BackendError> failure(std::string message, FailureCause cause = FailureCause::Other)
{
    return std::unexpected(BackendError {std::move(message), cause});
}

// What the runner's own stop says of the failure.
FailureCause cause_of_stop(Termination termination)
{
    // Any other termination, including a requested stop, has no specific cause.
    switch (termination) {
    case Termination::TimedOut:
        return FailureCause::TimedOut;
    case Termination::OutputLimitExceeded:
        return FailureCause::TooLarge;
    default:
        return FailureCause::Other;
    }
}

// The runner stopped the program itself (time or output limit, or a stop) and says why in a message.
bool stopped_by_runner(const orvo::bounded_command::CommandOutcome& outcome)
{
    // A requested stop counts too, so a stopped request reports the runner's message rather than
    // yt-dlp's standard error.
    return outcome.termination == Termination::TimedOut
        || outcome.termination == Termination::OutputLimitExceeded
        || outcome.termination == Termination::Stopped;
}

// The last line of standard error without its line end, trimmed.
std::string last_error_line(std::string_view standard_error)
{
    // Decoded first so the returned line is valid UTF-8.
    std::string const text = orvo::utf8::to_lossy(standard_error);
    std::string_view lines = text;
    if (lines.ends_with('\n'))
        lines.remove_suffix(1);
    if (lines.ends_with('\r'))
        lines.remove_suffix(1);
    // Only one trailing line end is removed, so standard error ending in a blank line gives an
    // empty result. For example, "WARNING: a\nERROR: b\r\n" gives "ERROR: b".
    auto const start = lines.rfind('\n');
    std::string_view const last = start == std::string_view::npos ? lines : lines.substr(start + 1);
    return std::string(orvo::text::trim(last));
}

} // namespace

// `name_` can read `version_` because `version_` is declared, and so initialized, before it.
YtDlpBackend::YtDlpBackend(std::string version, model::ServiceEndpoints endpoints)
    : version_(std::move(version))
    , name_(fmt::format("yt-dlp {}", version_))
    , endpoints_(std::move(endpoints))
{ }

std::expected<YtDlpBackend, BackendError> YtDlpBackend::probe(const model::ServiceEndpoints& endpoints)
{
    std::array<std::string, 1> const arguments {"--version"};
    // The probe runs the fixed name "yt-dlp" with its own small limits, and without a stop token
    // because no request is being served yet.
    auto const outcome = orvo::bounded_command::run("yt-dlp", arguments, probe_timeout, probe_output_limit);
    if (!outcome)
        return failure(fmt::format("yt-dlp not runnable: {}", outcome.error().message));
    if (stopped_by_runner(*outcome))
        return failure(outcome->message);
    if (!outcome->succeeded())
        return failure("yt-dlp --version failed");
    std::string const output = orvo::utf8::to_lossy(outcome->standard_output);
    // Trimming drops the line end printed after the version.
    return YtDlpBackend(std::string(orvo::text::trim(output)), endpoints);
}

Answer<std::string> YtDlpBackend::run(
    std::span<const std::string> arguments, std::chrono::seconds timeout) const
{
    // A run for a request that is stopped ends at once, its program with it.
    const std::stop_token stop = scope_ ? scope_->current().stop : std::stop_token {};
    auto const outcome = orvo::bounded_command::run(program_, arguments, timeout, run_output_limit, stop);
    if (!outcome)
        return failure(fmt::format("yt-dlp failed safely: {}", outcome.error().message));
    if (stopped_by_runner(*outcome))
        return failure(outcome->message, cause_of_stop(outcome->termination));
    // A program killed by a signal of its own failed as much as one that exited non-zero.
    if (!outcome->succeeded()) {
        const std::string line = last_error_line(outcome->standard_error);
        // The error line both fills the message and decides the cause.
        return failure(fmt::format("yt-dlp failed: {}", line), ytdlp::cause_of_error_line(line));
    }
    // Invalid bytes are replaced, so the parser later never meets bad UTF-8.
    return orvo::utf8::to_lossy(outcome->standard_output);
}

Answer<ytdlp::Json> YtDlpBackend::run_json(
    std::span<const std::string> arguments, std::chrono::seconds timeout) const
{
    auto output = run(arguments, timeout);
    if (!output)
        return std::unexpected(std::move(output.error()));
    // The parser reports malformed input by throwing; the text is already valid UTF-8, so
    // its message is the only thing that can come out of here.
    try {
        // Trimmed first so surrounding whitespace and a trailing newline do not reach the parser.
        return ytdlp::Json::parse(orvo::text::trim(*output));
    } catch (const ytdlp::Json::exception& error) {
        return failure(fmt::format("yt-dlp JSON parse: {}", error.what()), FailureCause::Unreadable);
    }
}

Answer<ytdlp::Json> YtDlpBackend::print_fields(std::optional<std::string_view> selector,
    std::span<const std::string_view> fields, std::string_view url, std::chrono::seconds timeout) const
{
    // "--no-playlist" makes an address that also names a playlist print only the one video.
    std::vector<std::string> arguments {"--no-warnings", "--no-playlist"};
    if (selector) {
        arguments.emplace_back("-f");
        arguments.emplace_back(*selector);
    }
    arguments.emplace_back("--print");
    // The same `fields` span goes to the template and to `printed_fields`, keeping parts and names
    // aligned.
    arguments.push_back(ytdlp::print_template(fields));
    arguments.emplace_back(url);
    auto output = run(arguments, timeout);
    if (!output)
        return std::unexpected(std::move(output.error()));
    return ytdlp::printed_fields(*output, fields);
}

Answer<ytdlp::Json> YtDlpBackend::listing(
    std::vector<std::string> arguments, std::chrono::seconds timeout) const
{
    // "-J" prints the whole result as one JSON document, and "--flat-playlist" lists entries
    // without resolving each video. The caller's arguments come after these.
    std::vector<std::string> full {"-J", "--flat-playlist", "--no-warnings"};
    full.insert(
        full.end(), std::make_move_iterator(arguments.begin()), std::make_move_iterator(arguments.end()));
    return run_json(full, timeout);
}

std::string_view YtDlpBackend::name() const
{
    return name_;
}

Answer<BackendResult> YtDlpBackend::search(std::string_view query) const
{
    // The query travels as part of one argument, so no shell or quoting ever sees it.
    auto value = listing({fmt::format("ytsearch{}:{}", listing_size, query)}, search_timeout);
    if (!value)
        return std::unexpected(std::move(value.error()));
    return BackendResult::Videos {ytdlp::entries(*value, "Search", endpoints_)};
}

Answer<BackendResult> YtDlpBackend::trending() const
{
    auto value = listing(
        {"--playlist-end", std::string(listing_size), fmt::format("{}/feed/trending", endpoints_.site)},
        trending_timeout);
    if (!value)
        return std::unexpected(std::move(value.error()));
    return BackendResult::Videos {ytdlp::entries(*value, "Trending", endpoints_)};
}

Answer<BackendResult> YtDlpBackend::channel(std::string_view reference) const
{
    // A reference that cannot be turned into an address fails here, before any run.
    auto url = ytdlp::channel_url(reference, endpoints_);
    if (!url)
        return std::unexpected(std::move(url.error()));
    auto value = listing({"--playlist-end", std::string(listing_size), std::move(*url)}, channel_timeout);
    if (!value)
        return std::unexpected(std::move(value.error()));
    auto channel = ytdlp::channel_from_json(*value, reference, endpoints_);
    if (!channel)
        return std::unexpected(std::move(channel.error()));
    return BackendResult {std::move(*channel)};
}

Answer<PlaylistContents> YtDlpBackend::playlist(std::string_view reference) const
{
    auto url = ytdlp::playlist_url(reference, endpoints_);
    if (!url)
        return std::unexpected(std::move(url.error()));
    auto value = listing({"--playlist-end", std::string(listing_size), std::move(*url)}, playlist_timeout);
    if (!value)
        return std::unexpected(std::move(value.error()));
    // A playlist listing does not fail once its JSON parsed.
    return ytdlp::playlist_from_json(*value, reference, endpoints_);
}

Answer<BackendResult> YtDlpBackend::video(std::string_view video_id) const
{
    auto url = ytdlp::watch_url(video_id, endpoints_);
    if (!url)
        return std::unexpected(std::move(url.error()));
    // No selector means no "-f", so the default format supplies the fields.
    auto value = print_fields(std::nullopt, video_fields, *url, print_timeout);
    if (!value)
        return std::unexpected(std::move(value.error()));
    model::Video video = ytdlp::video_from_json(*value, "Video", endpoints_);
    // A null or missing printed id becomes an empty id, which is treated as no video.
    if (video.id.empty())
        return failure(fmt::format("yt-dlp gave no video id for {}", video_id));
    return BackendResult::Video {std::move(video)};
}

Answer<BackendResult> YtDlpBackend::related(std::string_view) const
{
    // The id is ignored, and the answer never fails.
    return BackendResult::Videos {};
}

Answer<PlaybackSource> YtDlpBackend::resolve_source(std::string_view video_id) const
{
    auto url = ytdlp::watch_url(video_id, endpoints_);
    if (!url)
        return std::unexpected(std::move(url.error()));
    auto value = print_fields(stream_selector, stream_fields, *url, print_timeout);
    if (!value)
        return std::unexpected(std::move(value.error()));
    return ytdlp::playback_source_from_json(*value, video_id);
}

} // namespace backend
