#pragma once

#include "app/lume_app.hpp"
#include "model/screen.hpp"
#include "orvo/ui/app/app.hpp"
#include "orvo/ui/launch/launch_args.hpp"
#include "orvo/ui/launch/launch_record.hpp"
#include "orvo/ui/widget/widget.hpp"

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// The program's entry: which diagnostic mode the command line asks for, and the launch
// record of the window with the hooks that build the application.
namespace entry {

inline constexpr std::string_view kApplicationId = app::kApplicationId;
// What the engine probes play when the command line names no video, and what the
// backend probes search for when it names no query.
inline constexpr std::string_view kDefaultProbeVideo = "jNQXAC9IVRw";
inline constexpr std::string_view kDefaultProbeQuery = "open source";
inline constexpr std::string_view kDefaultPaletteQuery = "beats";
inline constexpr std::uint32_t kDefaultBenchFrames = 90;

// The value of an option among the arguments after the program path: "FLAG VALUE" (the
// default when there is no next argument or it starts with "--") or "FLAG=VALUE" (the
// default when the value is empty); the first such argument decides; none when the flag
// is absent.
[[nodiscard]] std::optional<std::string> option_value(
    std::span<const std::string> arguments, std::string_view flag, std::string_view fallback);

// A diagnostic mode that runs without the window.
struct DiagnosticMode {
    enum class Kind : std::uint8_t { Trending, Engine, LiveShots, Ytdlp, Avatars, Probe, BenchScroll };
    Kind kind = Kind::Probe;
    std::string flag; // the flag that chose it
    std::string value; // video id, directory or query
    std::string query; // the live-shots query
    std::uint32_t frames = kDefaultBenchFrames;
    bool watch = false;
    bool loaded = false;

    friend bool operator==(const DiagnosticMode&, const DiagnosticMode&) = default;
};

// The first diagnostic mode the arguments (program path first) ask for, in the fixed order
// trending probe, engine probes, live shots, yt-dlp probe, avatar probe, backend probe,
// scroll benchmark; none for the window.
[[nodiscard]] std::optional<DiagnosticMode> diagnostic_mode(std::span<const std::string> arguments);

// The screen a "--route" text names: home, trending, subs or subscriptions, queue, history,
// settings in any ASCII case; "watch:ID"; "search:QUERY"; any other text searches for itself.
[[nodiscard]] model::Screen route_screen(std::string_view text);

// 560 x 800 for "--narrow" without an explicit window size, else 1280 x 800.
[[nodiscard]] orvo_ui::launch::WindowSize initial_window_size(const orvo_ui::launch::LaunchArgs& args);

// The live application: the default value with its services started.
[[nodiscard]] std::unique_ptr<orvo_ui::launch::ApplicationRoot> default_app_factory();
// What every demonstration state is built with: the owner identity without writing an
// owner-id file, and an in-memory history. With the platform's in-memory document for roots
// built from launch arguments, nothing a demonstration does reaches the user's files.
[[nodiscard]] app::LumeAppOptions demonstration_options();
// A demonstration or screenshot state chosen by the first launch flag that applies;
// services are never started.
[[nodiscard]] std::unique_ptr<orvo_ui::launch::ApplicationRoot> app_factory_from_args(
    const orvo_ui::launch::LaunchArgs& args);
[[nodiscard]] std::unique_ptr<app::LumeApp> app_from_args(
    const orvo_ui::launch::LaunchArgs& args, app::LumeAppOptions options);

// Registers the application's action types with the platform.
void register_actions(orvo_ui::app::App& app);

[[nodiscard]] orvo_ui::launch::LaunchRecord launch_record();

// A text in its debug form: quoted, with escapes.
[[nodiscard]] std::string debug_quoted(std::string_view text);
// The error a diagnostic mode returns: a text, in its debug form.
[[nodiscard]] std::unexpected<std::string> fail(std::string message);

// A URL shortened for log lines: cut before "?", at most 72 bytes then "…"; "<none>" when
// empty.
[[nodiscard]] std::string short_url(std::string_view url);

} // namespace entry
