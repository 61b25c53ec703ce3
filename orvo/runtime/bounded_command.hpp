#pragma once

#include <chrono>
#include <cstddef>
#include <expected>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>

// Runs an external program under a time limit and an output limit.
namespace orvo::bounded_command {

enum class ErrorKind {
    NotFound, // no executable of that name on the search path
    InvalidArgument, // an empty program name, or a NUL byte in an argument
    Spawn, // the program was found but could not be started
    Io, // the runner lost control: pipes or waiting failed
};

// The program could not be started or controlled.
struct CommandError {
    ErrorKind kind;
    std::string message;
};

enum class Termination {
    Exited, // ended by itself; `status` is its exit code
    Signaled, // killed by a signal it did not get from the runner; `status` is the signal
    TimedOut, // killed by the runner at the time limit; see `message`
    OutputLimitExceeded, // killed by the runner when its output passed the limit; see `message`
    Stopped, // killed by the runner because the caller asked it to stop; see `message`
};

struct CommandOutcome {
    Termination termination = Termination::Exited;
    int status = 0;
    // Captured output; when the runner stopped the program, what arrived before
    // that (never more than the output limit in total).
    std::string standard_output;
    std::string standard_error;
    // For TimedOut and OutputLimitExceeded, a readable text saying what happened;
    // empty otherwise.
    std::string message;

    [[nodiscard]] bool succeeded() const { return termination == Termination::Exited && status == 0; }
};

// Runs `program` with `arguments` (never through a shell) and waits for it.
//
// A program name without a slash is looked up in PATH (empty entries, which
// would mean the current folder, are skipped); a name with a slash is used as a
// path. Standard input is /dev/null; standard output and error are captured.
// The program runs in a new process group. When it runs past `timeout`, or
// its standard output and error together pass `output_limit` bytes, the whole
// group is killed. The group is also killed once the program ends, so no
// process it started is left behind (a descendant that moves itself into
// another session escapes this). The program is always reaped before this
// returns.
//
// Once `stop` is asked to stop, the group is killed at once and the outcome is
// `Stopped`.
//
// Blocks the calling thread. Safe to call from several threads at once.
[[nodiscard]] std::expected<CommandOutcome, CommandError> run(std::string_view program,
    std::span<const std::string> arguments, std::chrono::milliseconds timeout, std::size_t output_limit,
    const std::stop_token& stop = {});

} // namespace orvo::bounded_command
