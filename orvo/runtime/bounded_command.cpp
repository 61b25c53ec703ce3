#include "orvo/runtime/bounded_command.hpp"

#include "orvo/runtime/unique_fd.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace orvo::bounded_command {
namespace {

using runtime::UniqueFd;
using Clock = std::chrono::steady_clock;

// Without a process descriptor to wait on, the end of the program is checked
// at least this often.
constexpr int kExitCheckIntervalMs = 20;

std::unexpected<CommandError> error(ErrorKind kind, std::string message)
{
    return std::unexpected(CommandError {kind, std::move(message)});
}

std::string system_text(int error_number)
{
    return std::error_code(error_number, std::generic_category()).message();
}

bool is_executable_file(const std::string& path)
{
    struct stat info { };
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::optional<std::string> find_on_path(std::string_view program)
{
    if (program.find('/') != std::string_view::npos) {
        return std::string(program);
    }
    const char* path_value = std::getenv("PATH");
    const std::string_view search = path_value != nullptr ? path_value : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= search.size()) {
        const std::size_t end = std::min(search.find(':', start), search.size());
        const std::string_view folder = search.substr(start, end - start);
        if (!folder.empty()) {
            std::string candidate = fmt::format("{}/{}", folder, program);
            if (is_executable_file(candidate)) {
                return candidate;
            }
        }
        start = end + 1;
    }
    return std::nullopt;
}

std::string seconds_text(std::chrono::milliseconds duration)
{
    return fmt::format("{}s", static_cast<double>(duration.count()) / 1000.0);
}

// Holds posix_spawn's attribute and file-action objects for one start.
class SpawnSetup {
public:
    SpawnSetup()
    {
        ::posix_spawnattr_init(&attributes_);
        ::posix_spawn_file_actions_init(&actions_);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
    ~SpawnSetup()
    {
        ::posix_spawn_file_actions_destroy(&actions_);
        ::posix_spawnattr_destroy(&attributes_);
    }

    // Returns 0 or an errno value.
    int prepare(int stdout_fd, int stderr_fd)
    {
        sigset_t no_signals;
        sigset_t all_signals;
        sigemptyset(&no_signals);
        sigfillset(&all_signals);
        // A new process group of its own lets the runner kill everything the
        // program starts; signal dispositions and the mask are reset so that the
        // program is not born ignoring SIGPIPE or with SIGTERM blocked.
        const short flags = POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
        for (const int result :
            {::posix_spawnattr_setflags(&attributes_, flags), ::posix_spawnattr_setpgroup(&attributes_, 0),
                ::posix_spawnattr_setsigmask(&attributes_, &no_signals),
                ::posix_spawnattr_setsigdefault(&attributes_, &all_signals),
                ::posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0),
                ::posix_spawn_file_actions_adddup2(&actions_, stdout_fd, STDOUT_FILENO),
                ::posix_spawn_file_actions_adddup2(&actions_, stderr_fd, STDERR_FILENO),
                // Descriptors another thread opened without
                // close-on-exec must not reach the program.
                ::posix_spawn_file_actions_addclosefrom_np(&actions_, STDERR_FILENO + 1)}) {
            if (result != 0) {
                return result;
            }
        }
        return 0;
    }

    [[nodiscard]] const posix_spawnattr_t* attributes() const { return &attributes_; }
    [[nodiscard]] const posix_spawn_file_actions_t* actions() const { return &actions_; }

private:
    posix_spawnattr_t attributes_ {};
    posix_spawn_file_actions_t actions_ {};
};

struct Pipe {
    UniqueFd read_end;
    UniqueFd write_end;
};

std::optional<Pipe> make_pipe()
{
    std::array<int, 2> fds {};
    if (::pipe2(fds.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
        return std::nullopt;
    }
    // Only the runner's end is non-blocking; the program gets ordinary blocking
    // output.
    ::fcntl(fds[1], F_SETFL, 0);
    return Pipe {UniqueFd(fds[0]), UniqueFd(fds[1])};
}

// Watches one started program: collects its output and ends it when a limit is hit.
class Supervisor {
public:
    Supervisor(pid_t pid, UniqueFd stdout_fd, UniqueFd stderr_fd, std::size_t output_limit)
        : pid_(pid)
        , output_limit_(output_limit)
    {
        streams_[0] = Stream {std::move(stdout_fd), &outcome_.standard_output};
        streams_[1] = Stream {std::move(stderr_fd), &outcome_.standard_error};
        const long pidfd = ::syscall(SYS_pidfd_open, pid, 0);
        if (pidfd >= 0) {
            exit_fd_ = UniqueFd(static_cast<int>(pidfd));
        }
    }

    std::expected<CommandOutcome, CommandError> supervise(
        std::string_view program, std::chrono::milliseconds timeout, const std::stop_token& stop)
    {
        const auto deadline = Clock::now() + timeout;
        std::optional<Termination> stopped;
        std::string io_failure;
        // A stop wakes the wait below through an event descriptor.
        if (stop.stop_possible()) {
            stop_fd_ = UniqueFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
        }
        const int stop_fd = stop_fd_.get();
        const std::stop_callback wake_on_stop(stop, [stop_fd] {
            if (stop_fd >= 0) {
                const std::uint64_t one = 1;
                static_cast<void>(::write(stop_fd, &one, sizeof one));
            }
        });
        while (true) {
            if (stop.stop_requested()) {
                stopped = Termination::Stopped;
                break;
            }
            if (program_has_ended()) {
                // Whatever it wrote before ending is still in the pipes.
                if (!drain()) {
                    stopped = Termination::OutputLimitExceeded;
                }
                break;
            }
            const auto now = Clock::now();
            if (now >= deadline) {
                stopped = Termination::TimedOut;
                break;
            }
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
            if (!wait_for_activity(static_cast<int>(left), io_failure)) {
                break;
            }
            if (!drain()) {
                stopped = Termination::OutputLimitExceeded;
                break;
            }
        }

        // Killing the group while the program is at most a zombie is safe: its
        // process id, and so the group id, cannot have been reused yet.
        ::kill(-pid_, SIGKILL);
        int wait_status = 0;
        while (::waitpid(pid_, &wait_status, 0) < 0) {
            if (errno != EINTR) {
                return error(
                    ErrorKind::Io, fmt::format("could not wait for {}: {}", program, system_text(errno)));
            }
        }
        if (!io_failure.empty()) {
            return error(ErrorKind::Io, fmt::format("lost control of {}: {}", program, io_failure));
        }

        if (stopped == Termination::Stopped) {
            outcome_.termination = Termination::Stopped;
            outcome_.message = fmt::format("{} was stopped", program);
        } else if (stopped == Termination::TimedOut) {
            outcome_.termination = Termination::TimedOut;
            outcome_.message = fmt::format("{} timed out after {}", program, seconds_text(timeout));
        } else if (stopped == Termination::OutputLimitExceeded) {
            outcome_.termination = Termination::OutputLimitExceeded;
            outcome_.message
                = fmt::format("{} output exceeded the limit of {} bytes", program, output_limit_);
        } else if (WIFEXITED(wait_status)) {
            outcome_.termination = Termination::Exited;
            outcome_.status = WEXITSTATUS(wait_status);
        } else {
            outcome_.termination = Termination::Signaled;
            outcome_.status = WIFSIGNALED(wait_status) ? WTERMSIG(wait_status) : 0;
        }
        return std::move(outcome_);
    }

private:
    struct Stream {
        UniqueFd fd;
        std::string* sink = nullptr;
    };

    bool program_has_ended()
    {
        // WNOWAIT leaves the program a zombie, which keeps its group id reserved
        // until the group has been killed.
        siginfo_t info {};
        return ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0
            && info.si_pid == pid_;
    }

    // Waits until output arrives, a stream closes, the program ends or `limit_ms`
    // passes. Returns false when polling itself failed.
    bool wait_for_activity(int limit_ms, std::string& failure)
    {
        std::array<pollfd, 4> fds {};
        nfds_t count = 0;
        if (stop_fd_) {
            fds[count++] = pollfd {stop_fd_.get(), POLLIN, 0};
        }
        for (const auto& stream : streams_) {
            if (stream.fd) {
                fds[count++] = pollfd {stream.fd.get(), POLLIN, 0};
            }
        }
        if (exit_fd_) {
            fds[count++] = pollfd {exit_fd_.get(), POLLIN, 0};
        } else {
            limit_ms = std::min(limit_ms, kExitCheckIntervalMs);
        }
        if (count == (stop_fd_ ? 1U : 0U)) {
            // Both streams closed and no process descriptor: check the end of the
            // program again after a short while.
            ::usleep(static_cast<useconds_t>(limit_ms) * 1000);
            return true;
        }
        if (::poll(fds.data(), count, limit_ms) < 0 && errno != EINTR) {
            failure = system_text(errno);
            return false;
        }
        return true;
    }

    // Reads everything available now. Returns false when the output limit was
    // passed; the output is then cut at the limit.
    bool drain()
    {
        std::array<char, 16384> buffer {};
        for (auto& stream : streams_) {
            while (stream.fd) {
                const ssize_t got = ::read(stream.fd.get(), buffer.data(), buffer.size());
                if (got < 0 && errno == EINTR) {
                    continue;
                }
                if (got <= 0) {
                    if (got == 0 || errno != EAGAIN) {
                        static_cast<void>(stream.fd.close());
                    }
                    break;
                }
                const auto bytes = static_cast<std::size_t>(got);
                const std::size_t room = output_limit_ - captured_;
                stream.sink->append(buffer.data(), std::min(bytes, room));
                captured_ += std::min(bytes, room);
                if (bytes > room) {
                    return false;
                }
            }
        }
        return true;
    }

    pid_t pid_;
    std::size_t output_limit_;
    std::size_t captured_ = 0;
    std::array<Stream, 2> streams_;
    UniqueFd exit_fd_;
    UniqueFd stop_fd_;
    CommandOutcome outcome_;
};

} // namespace

std::expected<CommandOutcome, CommandError> run(std::string_view program,
    std::span<const std::string> arguments, std::chrono::milliseconds timeout, std::size_t output_limit,
    const std::stop_token& stop)
{
    if (program.empty() || program.find('\0') != std::string_view::npos) {
        return error(ErrorKind::InvalidArgument, "the program name is empty or holds a NUL byte");
    }
    for (const auto& argument : arguments) {
        if (argument.find('\0') != std::string::npos) {
            return error(
                ErrorKind::InvalidArgument, fmt::format("an argument for {} holds a NUL byte", program));
        }
    }
    const auto path = find_on_path(program);
    if (!path) {
        return error(ErrorKind::NotFound, fmt::format("{}: not found on the search path", program));
    }

    auto out = make_pipe();
    auto err = make_pipe();
    if (!out || !err) {
        return error(
            ErrorKind::Io, fmt::format("could not create pipes for {}: {}", program, system_text(errno)));
    }
    SpawnSetup setup;
    if (const int result = setup.prepare(out->write_end.get(), err->write_end.get()); result != 0) {
        return error(
            ErrorKind::Spawn, fmt::format("could not prepare to start {}: {}", program, system_text(result)));
    }

    const std::string program_name(program);
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 2);
    argv.push_back(const_cast<char*>(program_name.c_str()));
    for (const auto& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);

    pid_t pid = -1;
    if (const int result
        = ::posix_spawn(&pid, path->c_str(), setup.actions(), setup.attributes(), argv.data(), environ);
        result != 0) {
        const ErrorKind kind = result == ENOENT ? ErrorKind::NotFound : ErrorKind::Spawn;
        return error(kind, fmt::format("could not start {}: {}", program, system_text(result)));
    }
    // The program holds its own copies of the write ends; closing ours lets the
    // read ends see end-of-file when it is done.
    out->write_end = UniqueFd();
    err->write_end = UniqueFd();

    Supervisor supervisor(pid, std::move(out->read_end), std::move(err->read_end), output_limit);
    return supervisor.supervise(program, timeout, stop);
}

} // namespace orvo::bounded_command
