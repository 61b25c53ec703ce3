// Start-up: the time from exec of the program to its first painted frame, for every launch
// form, beside the floor (a bare SDL window filled once, bench/startup_floor.cpp). Run by
// hand, best on a Release or RelWithDebInfo build:
//
//     build/bin/bench_startup [--runs N] [--program NAME=PATH]... [--form ARGS]...
//
// Starts its own Xvfb (1280 x 900, picked with -displayfd, so benchmarks side by side never
// share a display). The server keeps its state when its last client leaves (-noreset), as a
// desktop's does: otherwise every launch here is the only client, and the server's reset after
// it (reloading its GL driver and compiling the keyboard map again) falls on the next launch,
// adding some 60-90 ms to each. Each run is a new process with empty data folders. The clock starts just
// before fork and stops when the log line "first frame drawn" (written by the frame loop once
// the first frame has been copied to the window) arrives on the program's standard error.
// Runs of every form and program alternate, so that load from other work on the machine falls
// on all of them alike, in an order shuffled anew for each round. Prints min / median / max in milliseconds
// per form and program, and the median time the program's main thread spent on a processor by then (from
// /proc/PID/schedstat, read as the line arrives): on a loaded machine the wall time mostly
// measures the wait for a processor, while the main thread's own time stays comparable.
//
// --program adds a program to compare (by default build/lume alone, named "lume"); giving it
// twice, e.g. a copy of an older build as "before", prints the two side by side.
// --form replaces the default list of launch forms with the given ones (space-separated
// arguments; "" for none).

#include "orvo/runtime/tests/temp_folder.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <numeric>
#include <optional>
#include <poll.h>
#include <random>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kFirstFrame = "first frame drawn";
constexpr auto kRunTimeout = std::chrono::seconds(20);

struct Program {
    std::string name;
    std::string path;
    bool floor = false;
};

std::vector<std::string> split_words(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;) {
        words.push_back(word);
    }
    return words;
}

// Our own Xvfb on a display it picks; stopped when this object goes.
class Xvfb {
public:
    ~Xvfb()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }

    bool start()
    {
        int fds[2];
        if (pipe(fds) != 0) {
            return false;
        }
        pid_ = fork();
        if (pid_ == 0) {
            dup2(fds[1], 3);
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            execlp("Xvfb", "Xvfb", "-displayfd", "3", "-noreset", "-screen", "0", "1280x900x24", "-nolisten",
                "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        char c = 0;
        while (read(fds[0], &c, 1) == 1 && c != '\n') {
            number.push_back(c);
        }
        close(fds[0]);
        if (number.empty()) {
            std::fprintf(stderr, "Xvfb did not start (is it installed?)\n");
            return false;
        }
        setenv("DISPLAY", (":" + number).c_str(), 1);
        return true;
    }

private:
    pid_t pid_ = -1;
};

void stop(pid_t pid)
{
    kill(pid, SIGTERM);
    for (int i = 0; i < 300; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            return;
        }
        usleep(10'000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

struct Launch {
    double wall_ms = 0;
    double main_thread_ms = 0;
};

// Milliseconds the main thread of `pid` has run so far.
double main_thread_ms(pid_t pid)
{
    std::FILE* file = std::fopen(("/proc/" + std::to_string(pid) + "/schedstat").c_str(), "r");
    if (file == nullptr) {
        return 0;
    }
    unsigned long long ns = 0;
    if (std::fscanf(file, "%llu", &ns) != 1) {
        ns = 0;
    }
    std::fclose(file);
    return static_cast<double>(ns) / 1e6;
}

// One launch: milliseconds from fork to the first-frame line, or nullopt (with the output
// on standard error) when it never came.
std::optional<Launch> run_once(const Program& program, const std::vector<std::string>& args)
{
    const orvo::testing::TempFolder temp;
    if (temp.path().empty()) {
        return std::nullopt;
    }
    const fs::path& home = temp.path();
    for (const char* sub : {"data", "state", "config", "cache"}) {
        fs::create_directories(home / sub);
    }
    std::vector<std::string> argv_text {program.path};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argv_text) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);

    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        return std::nullopt;
    }
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
        setenv("XDG_STATE_HOME", (home / "state").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
        setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(fds[1]);
    std::string output;
    std::optional<Launch> elapsed;
    while (!elapsed && Clock::now() - start < kRunTimeout) {
        pollfd p {fds[0], POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) {
            continue;
        }
        char buffer[4096];
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        output.append(buffer, static_cast<size_t>(n));
        if (output.find(kFirstFrame) != std::string::npos) {
            const double wall = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            elapsed = Launch {wall, main_thread_ms(pid)};
        }
    }
    stop(pid);
    close(fds[0]);
    if (!elapsed) {
        std::fprintf(stderr, "%s %s: no first frame\n%s\n", program.name.c_str(),
            args.empty() ? "" : args.front().c_str(), output.c_str());
    }
    return elapsed;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return (v[(v.size() - 1) / 2] + v[v.size() / 2]) / 2;
}

} // namespace

int main(int argc, char** argv)
{
    int runs = 10;
    std::vector<Program> programs;
    std::vector<std::string> forms;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--program" && i + 1 < argc) {
            const std::string spec = argv[++i];
            const auto eq = spec.find('=');
            if (eq == std::string::npos) {
                programs.push_back({spec, spec});
            } else {
                programs.push_back({spec.substr(0, eq), spec.substr(eq + 1)});
            }
        } else if (arg == "--form" && i + 1 < argc) {
            forms.emplace_back(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: %s [--runs N] [--program NAME=PATH]... [--form ARGS]...\n", argv[0]);
            return 2;
        }
    }
    if (programs.empty()) {
        programs.push_back({"lume", std::string(LUME_BINARY_DIR) + "/lume"});
    }
    if (forms.empty()) {
        forms = {"", "--route home", "--route trending", "--route subscriptions", "--route history",
            "--route settings", "--narrow", "--empty", "--loading", "--palette", "--device-sync",
            "--play-demo"};
    }
    const fs::path floor_path = fs::read_symlink("/proc/self/exe").parent_path() / "startup_floor";
    for (const auto& program : programs) {
        if (access(program.path.c_str(), X_OK) != 0) {
            std::fprintf(stderr, "no program at %s\n", program.path.c_str());
            return 1;
        }
    }
    if (access(floor_path.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "no floor program at %s\n", floor_path.c_str());
        return 1;
    }

    Xvfb xvfb;
    if (!xvfb.start()) {
        return 1;
    }
    struct Case {
        std::string form;
        Program program;
    };
    std::vector<Case> cases;
    cases.push_back({"(floor: bare SDL window)", {"floor", floor_path.string(), true}});
    for (const auto& form : forms) {
        for (const auto& program : programs) {
            cases.push_back({form, program});
        }
    }
    // One launch of each first, not counted: it brings the programs and libraries into the
    // page cache.
    for (const auto& c : cases) {
        (void)run_once(c.program, split_words(c.form));
    }
    std::map<size_t, std::vector<double>> times;
    std::map<size_t, std::vector<double>> main_times;
    // Each round launches the cases in an order of its own: a launch is slower or faster
    // depending on the one before it (by 10-25 ms here, the cause unknown), so a fixed
    // order would favour whichever program comes at a lucky place.
    std::vector<size_t> order(cases.size());
    std::iota(order.begin(), order.end(), size_t {0});
    std::mt19937 shuffler(20261216);
    for (int run = 0; run < runs; ++run) {
        std::shuffle(order.begin(), order.end(), shuffler);
        for (const size_t i : order) {
            if (auto launch = run_once(cases[i].program, split_words(cases[i].form))) {
                times[i].push_back(launch->wall_ms);
                main_times[i].push_back(launch->main_thread_ms);
            }
        }
    }

    std::printf("exec to first painted frame, ms (min / median / max of %d runs)\n", runs);
    std::printf(
        "%-28s %-8s %8s %8s %8s %12s\n", "launch form", "program", "min", "median", "max", "main thread");
    for (size_t i = 0; i < cases.size(); ++i) {
        const auto& t = times[i];
        const std::string form = cases[i].form.empty() ? "(no arguments)" : cases[i].form;
        if (t.empty()) {
            std::printf("%-28s %-8s %8s\n", form.c_str(), cases[i].program.name.c_str(), "failed");
            continue;
        }
        std::printf("%-28s %-8s %8.1f %8.1f %8.1f %12.1f\n", form.c_str(), cases[i].program.name.c_str(),
            *std::min_element(t.begin(), t.end()), median(t), *std::max_element(t.begin(), t.end()),
            median(main_times[i]));
    }
    return 0;
}
