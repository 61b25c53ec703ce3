#include "entry/launch.hpp"
#include "entry/scroll_bench.hpp"
#include "orvo/ui/launch/run.hpp"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    std::vector<std::string> arguments(argv, argv + argc);
    if (auto mode = entry::diagnostic_mode(arguments)) {
        if (mode->kind == entry::DiagnosticMode::Kind::BenchScroll) {
            entry::BenchSettings settings;
            settings.frames = mode->frames;
            settings.watch = mode->watch;
            settings.loaded = mode->loaded;
            return entry::run_scroll_bench(settings);
        }
        std::fprintf(stderr, "Error: the diagnostic mode %s is not built yet\n", mode->flag.c_str());
        return 1;
    }
    auto ran = orvo_ui::launch::run(entry::launch_record(), arguments);
    if (!ran) {
        std::fprintf(stderr, "Error: LaunchError { kind: %d, message: \"%s\" }\n", static_cast<int>(ran.error().kind),
            ran.error().message.c_str());
        return 1;
    }
    return 0;
}
