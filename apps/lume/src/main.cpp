/*
 * Starts the program. After two process-wide adjustments, arguments that select a diagnostic mode
 * run that probe or benchmark and exit; any other arguments launch the app. The exit code is 0 on
 * success and 1 on any reported error. It is 4 when the app left changes held only in recovery
 * copies, or whatever a diagnostic mode returns.
 */
#include "entry/allocator.hpp"
#include "entry/desktop_environment.hpp"
#include "entry/launch.hpp"
#include "entry/live_shots.hpp"
#include "entry/probes.hpp"
#include "entry/scroll_bench.hpp"
#include "orvo/base/debug.hpp"
#include "orvo/ui/launch/launch_error.hpp"
#include "orvo/ui/launch/run.hpp"

#include <cstdio>
#include <string>
#include <vector>

namespace {

int run_mode(const entry::DiagnosticMode& mode)
{
    using Kind = entry::DiagnosticMode::Kind;
    entry::ModeOutput output;
    entry::ModeResult result = 0;
    switch (mode.kind) {
    case Kind::Trending:
        result = entry::probe_trending(entry::live_backend_maker(), output);
        break;
    case Kind::Engine:
        result = entry::probe_engine(mode.value, output);
        break;
    case Kind::Ytdlp:
        result = entry::probe_ytdlp(mode.value, output);
        break;
    case Kind::Probe:
        result = entry::probe_backend(entry::live_backend_maker(), mode.value, output);
        break;
    case Kind::BenchScroll: {
        entry::BenchSettings settings;
        settings.frames = mode.frames;
        settings.watch = mode.watch;
        settings.loaded = mode.loaded;
        // The scroll benchmark returns its own exit code and so skips the shared error printing
        // below.
        return entry::run_scroll_bench(settings);
    }
    case Kind::LiveShots:
        result = entry::run_live_shots(mode.value, mode.query, output, entry::live_shots_setup());
        break;
    case Kind::Avatars:
        result = entry::probe_avatars(mode.value, output, entry::avatar_probe_setup());
        break;
    }
    if (!result) {
        std::fprintf(stderr, "Error: %s\n", result.error().c_str());
        return 1;
    }
    // On success, the mode's own value becomes the exit code.
    return *result;
}

} // namespace

int main(int argc, char** argv)
{
    // These run first, before the arguments are read and before any mode or the app starts.
    entry::map_large_blocks_apart();
    entry::avoid_unreadable_proxy_settings();
    std::vector<std::string> arguments(argv, argv + argc);
    // A diagnostic mode never reaches the app launch.
    if (auto mode = entry::diagnostic_mode(arguments)) {
        return run_mode(*mode);
    }
    auto ran = orvo_ui::launch::run(entry::launch_record(), arguments);
    if (!ran) {
        // The kind by name and the message quoted with escapes.
        std::fprintf(stderr, "Error: %s\n", orvo::debug::debug_string(ran.error()).c_str());
        return 1;
    }
    // Changes that only recovery copies hold (named on standard error) are a failed run.
    return app::LumeApp::left_unsaved_changes() ? 4 : 0;
}
