/*
 * Reads the command line in two ways. diagnostic_mode scans the raw arguments, program path first,
 * for a run without the window. The launch record hands the platform the hooks that build the
 * windowed application. Demonstration roots go through app_from_args on demonstration_options.
 * first_frame_styles picks which text faces to warm up by testing the same flags in the same
 * order, so the two must change together. Among these factories only default_app_factory starts
 * services. short_url, debug_quoted and fail format text for log lines and diagnostic errors.
 */
#include "entry/launch.hpp"

#include "actions/dispatch.hpp"
#include "actions/library_file.hpp"
#include "app/video_details_file.hpp"
#include "entry/window_icon.hpp"
#include "history_store/owner_identity.hpp"
#include "model/screen_info.hpp"
#include "orvo/base/debug.hpp"
#include "orvo/base/text.hpp"

#include <algorithm>
#include <charconv>
#include <span>

namespace entry {
namespace {

// Longest prefix of a URL, in bytes, that short_url keeps before appending "…".
constexpr std::size_t kShortUrlBytes = 72;

// An argument starting with "--" is taken as another flag, never as the previous flag's value.
bool starts_with_two_hyphens(std::string_view text)
{
    return text.starts_with("--");
}

// "FLAG VALUE" or "FLAG=VALUE" where a missing value is none (not a default).
std::optional<std::optional<std::string>> raw_option(
    std::span<const std::string> arguments, std::string_view flag)
{
    // Outer none means the flag is absent; inner none means it is present without a value, which
    // callers turn into a default. Scanning starts at 1 to skip the program path, and the first
    // match decides: in {"lume","--probe","--probe","x"} the first "--probe" sees a flag next and
    // answers no value.
    for (std::size_t index = 1; index < arguments.size(); ++index) {
        const std::string& argument = arguments[index];
        if (argument == flag) {
            if (index + 1 < arguments.size() && !starts_with_two_hyphens(arguments[index + 1])) {
                return std::optional<std::string>(arguments[index + 1]);
            }
            return std::optional<std::string>();
        }
        // The '=' test keeps a longer flag from matching: "--probe-ytdlp=x" starts with "--probe",
        // but the character after that prefix is '-', so "--probe" does not claim it.
        if (argument.size() > flag.size() && argument.starts_with(flag) && argument[flag.size()] == '=') {
            std::string value = argument.substr(flag.size() + 1);
            if (value.empty()) {
                return std::optional<std::string>();
            }
            return std::optional<std::string>(std::move(value));
        }
    }
    return std::nullopt;
}

bool has_argument(std::span<const std::string> arguments, std::string_view flag)
{
    // min keeps subspan valid on an empty span. Only an argument equal to the flag counts, so
    // "--watch=1" is not "--watch".
    return std::ranges::find(arguments.subspan(std::min<std::size_t>(1, arguments.size())), flag)
        != arguments.end();
}

} // namespace

std::optional<std::string> option_value(
    std::span<const std::string> arguments, std::string_view flag, std::string_view fallback)
{
    // Keeping the absent case as none lets diagnostic_mode move on to the next mode; a present
    // flag always yields a text.
    auto found = raw_option(arguments, flag);
    if (!found) {
        return std::nullopt;
    }
    return found->value_or(std::string(fallback));
}

std::optional<DiagnosticMode> diagnostic_mode(std::span<const std::string> arguments)
{
    using Kind = DiagnosticMode::Kind;
    // Only the bare flag counts, since no value is read; "--probe-trending=x" does not choose this
    // mode.
    if (has_argument(arguments, "--probe-trending")) {
        return DiagnosticMode {Kind::Trending, "--probe-trending"};
    }
    // Flags are tried in this list's order, not in argument order. With both "--probe-gst" and
    // "--probe-engine" present, "--probe-engine" wins wherever it appears, and each defaults to
    // kDefaultProbeVideo.
    for (const std::string_view flag : {"--probe-engine", "--probe-play", "--probe-stream", "--probe-gst"}) {
        if (auto video = option_value(arguments, flag, kDefaultProbeVideo)) {
            return DiagnosticMode {Kind::Engine, std::string(flag), std::move(*video)};
        }
    }
    // A bare "--live-shots" as the last argument carries no directory and is passed over. The
    // argument after the directory, unless it is a flag, is the query:
    // {"lume","--live-shots","out","cats"} gives directory "out" and query "cats", while
    // "--live-shots=out" alone keeps kDefaultProbeQuery.
    for (std::size_t index = 1; index < arguments.size(); ++index) {
        const std::string& argument = arguments[index];
        std::optional<std::string> directory;
        std::size_t next = index + 1;
        if (argument == "--live-shots" && index + 1 < arguments.size()) {
            directory = arguments[index + 1];
            next = index + 2;
        } else if (argument.starts_with("--live-shots=")) {
            directory = argument.substr(std::string_view("--live-shots=").size());
        }
        if (!directory) {
            continue;
        }
        std::string query(kDefaultProbeQuery);
        if (next < arguments.size() && !starts_with_two_hyphens(arguments[next])) {
            query = arguments[next];
        }
        return DiagnosticMode {Kind::LiveShots, "--live-shots", std::move(*directory), std::move(query)};
    }
    if (auto query = option_value(arguments, "--probe-ytdlp", kDefaultProbeQuery)) {
        return DiagnosticMode {Kind::Ytdlp, "--probe-ytdlp", std::move(*query)};
    }
    if (auto query = option_value(arguments, "--probe-avatars", kDefaultProbeQuery)) {
        return DiagnosticMode {Kind::Avatars, "--probe-avatars", std::move(*query)};
    }
    // "--probe" is tried after the longer probe flags, and its exact-or-'=' match keeps it from
    // catching them anyway.
    if (auto query = option_value(arguments, "--probe", kDefaultProbeQuery)) {
        return DiagnosticMode {Kind::Probe, "--probe", std::move(*query)};
    }
    // The count must parse whole as an unsigned 32-bit number: "--bench-scroll=120" gives 120,
    // while "12x", "-5", an overflowing count or no value keep kDefaultBenchFrames (90).
    if (auto frames = raw_option(arguments, "--bench-scroll")) {
        DiagnosticMode mode {Kind::BenchScroll, "--bench-scroll"};
        if (*frames) {
            std::uint32_t parsed = 0;
            const auto* first = (*frames)->data();
            const auto* last = first + (*frames)->size();
            if (auto [end, error] = std::from_chars(first, last, parsed);
                error == std::errc() && end == last) {
                mode.frames = parsed;
            }
        }
        // These modifiers count only as bare arguments, anywhere after the program path.
        mode.watch = has_argument(arguments, "--watch");
        mode.loaded = has_argument(arguments, "--loaded");
        return mode;
    }
    return std::nullopt;
}

// Table entries are tried in order and the first match wins. A text-carrying entry with text_route
// set matches only when the route begins with its word exactly as cased, followed by ':'. The text
// after the colon becomes the screen's text. Other entries compare the ASCII-lowercased route with
// the word or a non-empty action id. An unmatched route searches for itself with its case kept.
model::Screen route_screen(std::string_view text)
{
    const std::string lowered = orvo::text::ascii_lower(text);
    for (const auto& info : model::screen_table) {
        if (info.carries_text) {
            // The prefix is taken as written.
            if (info.text_route && text.starts_with(info.word)
                && text.substr(info.word.size()).starts_with(':')) {
                return model::Screen {info.kind, std::string(text.substr(info.word.size() + 1))};
            }
        } else if (lowered == info.word || (!info.action_id.empty() && lowered == info.action_id)) {
            return model::Screen {info.kind, {}};
        }
    }
    return model::Screen::search(std::string(text));
}

orvo_ui::launch::WindowSize initial_window_size(const orvo_ui::launch::LaunchArgs& args)
{
    // An explicit window size wins over the narrower "--narrow" default.
    if (args.has("--narrow") && !args.window_size()) {
        return {560, 800};
    }
    return {1280, 800};
}

std::unique_ptr<orvo_ui::launch::ApplicationRoot> default_app_factory()
{
    app::LumeAppOptions options;
    options.video_details_file = app::VideoDetailsFile::default_path();
    auto app = std::make_unique<app::LumeApp>(std::move(options));
    // Only this factory starts services; the argument-built roots below never call start_services.
    app->start_services();
    return app;
}

std::unique_ptr<app::LumeApp> app_from_args(
    const orvo_ui::launch::LaunchArgs& args, app::LumeAppOptions options)
{
    auto app = std::make_unique<app::LumeApp>(std::move(options));
    // Same 1280 x 800 default as initial_window_size, but "--narrow" does not change this default.
    const auto size = args.window_size().value_or(orvo_ui::launch::WindowSize {1280, 800});
    app->with_viewport(size.width, size.height);
    // The first state flag present decides and later ones are ignored; "--route" is read only when
    // no state flag is given. first_frame_styles repeats this order.
    if (args.has("--empty")) {
        app->with_empty_library();
    } else if (args.has("--loading")) {
        app->with_loading();
    } else if (args.has("--device-sync")) {
        app->with_device_demo();
    } else if (args.has("--palette")) {
        // "--palette-query" matters only together with "--palette"; without it,
        // kDefaultPaletteQuery is used.
        app->with_palette(args.value("--palette-query").value_or(std::string(kDefaultPaletteQuery)));
    } else if (args.has("--play-demo")) {
        app->with_play_demo();
    } else if (args.has("--narrow")) {
        app->with_narrow();
    } else if (auto route = args.value("--route")) {
        app->with_screen(route_screen(*route));
    }
    return app;
}

app::LumeAppOptions demonstration_options()
{
    app::LumeAppOptions options;
    // The owner as this user's identity gives it, but never a new owner-id file; and a history
    // of its own that vanishes with the process.
    auto sources = history_store::OwnerIdentitySources::system();
    sources.local_data_dir.reset();
    options.owner = history_store::owner_identity(sources);
    options.open_history = [](std::string_view) { return history_store::OwnerHistoryStore::in_memory(); };
    return options;
}

std::unique_ptr<orvo_ui::launch::ApplicationRoot> app_factory_from_args(
    const orvo_ui::launch::LaunchArgs& args)
{
    auto app = app_from_args(args, demonstration_options());
    app->mark_demonstration();
    return app;
}

void register_actions(orvo_ui::app::App& app)
{
    actions::register_action_type(app.action_registry_mut());
}

namespace {

// A face a first page draws text in: weight, size in pixels, and whether the page cuts
// text short in it with an ellipsis (that is prepared too).
struct Face {
    orvo_ui::text::FontWeight weight;
    float size;
    bool cut = false;
};

using enum orvo_ui::text::FontWeight;

// Every page but the watch page: the rail, the search field, the page title and subtitle.
constexpr Face kShellFaces[] = {{Regular, 11.0f}, {Regular, 12.0f}, {Regular, 13.0f, true}, {Regular, 14.0f},
    {Semibold, 14.4f}, {Semibold, 21.0f, true}};
// Pages of video cards: a card's title, its channel and counts, its duration.
constexpr Face kCardFaces[] = {{Medium, 14.5f, true}, {Regular, 12.5f, true}, {Semibold, 11.0f}};
constexpr Face kSubscriptionFaces[] = {{Regular, 11.5f, true}, {Semibold, 16.0f}, {Semibold, 22.4f}};
constexpr Face kPaletteFaces[] = {{Regular, 12.0f, true}, {Regular, 14.0f, true}};
constexpr Face kEmptyStateFaces[] = {{Semibold, 18.0f}};
constexpr Face kSettingsFaces[]
    = {{Regular, 12.5f, true}, {Regular, 14.5f}, {Regular, 15.0f}, {Semibold, 16.5f}};
constexpr Face kDeviceSyncFaces[] = {{Regular, 11.5f}, {Regular, 13.5f, true}};
// The watch page draws none of the shell faces, so this set is always used alone.
constexpr Face kWatchFaces[] = {{Regular, 10.5f}, {Regular, 11.0f}, {Regular, 11.5f, true},
    {Regular, 12.0f, true}, {Regular, 12.5f, true}, {Regular, 13.0f, true}, {Regular, 13.5f},
    {Regular, 14.0f}, {Medium, 13.0f, true}, {Medium, 14.0f, true}, {Medium, 15.0f, true}, {Semibold, 11.0f},
    {Semibold, 14.4f}, {Semibold, 16.0f}, {Semibold, 17.0f}, {Semibold, 19.2f}, {Semibold, 22.0f}};

// The faces the page a launch opens on draws its first frame in. A face left out is loaded
// when first drawn, as without a warm-up; one too many costs the warm-up's thread a
// millisecond.
std::vector<orvo_ui::text::TextStyle> first_frame_styles(const orvo_ui::launch::LaunchArgs& args)
{
    // In the order app_from_args picks the state in.
    std::vector<std::span<const Face>> sets;
    // A state added to app_from_args without a branch here warms the home faces instead, and its
    // own faces load when first drawn.
    if (args.has("--empty")) {
        sets = {kShellFaces, kEmptyStateFaces};
    } else if (args.has("--loading")) {
        sets = {kShellFaces};
    } else if (args.has("--device-sync")) {
        sets = {kShellFaces, kSettingsFaces, kDeviceSyncFaces};
    } else if (args.has("--palette")) {
        sets = {kShellFaces, kCardFaces, kPaletteFaces};
    } else if (args.has("--play-demo")) {
        sets = {kWatchFaces};
    } else if (args.has("--narrow")) {
        sets = {kShellFaces, kCardFaces};
    } else {
        const auto route = args.value("--route");
        // With no "--route", home is assumed. A route that searches, or any kind without a case
        // here, falls to the default card faces.
        switch (route ? route_screen(*route).kind : model::Screen::Kind::Home) {
        case model::Screen::Kind::Watch:
            sets = {kWatchFaces};
            break;
        case model::Screen::Kind::Subscriptions:
            sets = {kShellFaces, kCardFaces, kSubscriptionFaces};
            break;
        case model::Screen::Kind::History:
            sets = {kShellFaces, kEmptyStateFaces};
            break;
        case model::Screen::Kind::Settings:
            sets = {kShellFaces, kSettingsFaces};
            break;
        default:
            sets = {kShellFaces, kCardFaces}; // home, the user's own start included
            break;
        }
    }
    // Sets are appended in order with no deduplication; the default home start gives 6 shell plus
    // 3 card faces, 9 styles.
    std::vector<orvo_ui::text::TextStyle> styles;
    for (const auto set : sets) {
        for (const Face& face : set) {
            orvo_ui::text::TextStyle style;
            style.weight = face.weight;
            style.size = face.size;
            if (face.cut) {
                style.overflow = orvo_ui::text::Overflow::Ellipsis;
                style.max_lines = 1;
            }
            styles.push_back(style);
        }
    }
    return styles;
}

} // namespace

orvo_ui::launch::LaunchRecord launch_record()
{
    orvo_ui::launch::LaunchRecord record;
    record.application_id = std::string(kApplicationId);
    // The state flags and value options that app_from_args and first_frame_styles test.
    record.flags = {"--narrow", "--palette", "--play-demo", "--empty", "--loading", "--device-sync"};
    record.options = {"--route", "--palette-query"};
    record.default_factory = default_app_factory;
    record.factory_from_args = app_factory_from_args;
    record.register_actions = register_actions;
    record.initial_window_size = initial_window_size;
    record.persistence_opener = actions::open_library_host;
    record.first_frame_styles = first_frame_styles;
    record.window_icon_svg = kWindowIconSvg;
    return record;
}

std::string short_url(std::string_view url)
{
    // An empty URL prints as a marker, so the log line still shows where a URL was expected.
    if (url.empty()) {
        return "<none>";
    }
    // find answers npos when there is no '?', and substr then keeps the whole URL. A 100-byte
    // ASCII URL without a query keeps its first 72 bytes plus "…".
    const std::string_view rest = url.substr(0, url.find('?'));
    if (rest.size() <= kShortUrlBytes) {
        return std::string(rest);
    }
    const bool inside_character = (static_cast<unsigned char>(rest[kShortUrlBytes]) & 0xC0) == 0x80;
    if (inside_character) {
        return std::string(rest) + "…";
    }
    return std::string(rest.substr(0, kShortUrlBytes)) + "…";
}

std::string debug_quoted(std::string_view text)
{
    return orvo::debug::debug_string(text);
}

std::unexpected<std::string> fail(std::string message)
{
    // The message is quoted and escaped, so quotes or control characters in it cannot blur where
    // the error text ends.
    return std::unexpected(debug_quoted(message));
}

} // namespace entry
