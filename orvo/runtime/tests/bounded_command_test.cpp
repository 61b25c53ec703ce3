/*
 * Exercises the bounded command runner, which starts a program without a shell, captures both
 * output streams up to a shared byte limit, and ends the run on exit, signal, timeout, stop
 * request or output overflow. Scripts are written into a temporary folder with a /bin/sh first
 * line and made executable, and the outcome's termination kind, status, streams and message are
 * compared with expected values. Tests whose scripts start a background sleep record its process
 * id in a file and then check, through /proc, that the whole process group died with the run.
 */
#include "orvo/runtime/bounded_command.hpp"
#include "temp_folder.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <stop_token>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using orvo::bounded_command::ErrorKind;
using orvo::bounded_command::run;
using orvo::bounded_command::Termination;
using orvo::testing::read_file;
using orvo::testing::TempFolder;
using orvo::testing::write_file;
namespace fs = std::filesystem;

// 1 << 20 is 1,048,576 bytes, far above the output of any test here that does not set its own
// limit.
constexpr std::size_t kLimit = 1 << 20;

// True while the process exists and is not a zombie waiting to be reaped by
// whoever inherited it.
bool process_is_running(pid_t pid)
{
    // A vanished process has no stat file, so getline fails and the process counts as gone.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string content;
    if (!std::getline(stat, content)) {
        return false;
    }
    // The stat line is "pid (name) state ..."; the name may itself contain ')' or spaces, so the
    // last ')' is used, and the state letter sits two characters after it, e.g. "123 (sleep) S 1"
    // gives ')' at 10 and 'S' at 12.
    const auto close = content.rfind(')');
    // Guards a line cut short right after the name, where no state letter follows.
    if (close == std::string::npos || close + 2 >= content.size()) {
        return false;
    }
    const char state = content[close + 2];
    // 'Z' (zombie) and 'X' (dead) both count as gone, since neither can still be running.
    return state != 'Z' && state != 'X';
}

class BoundedCommand : public ::testing::Test {
protected:
    // The 0755 mode lets the runner execute the script directly through its first line.
    fs::path script(const std::string& name, const std::string& body)
    {
        const auto path = folder.path() / name;
        write_file(path, "#!/bin/sh\n" + body);
        fs::permissions(path, fs::perms(0755));
        return path;
    }

    // Waits for a killed process to disappear; SIGKILL is delivered asynchronously to
    // processes other than the reaped child, and a loaded machine may take seconds.
    static bool eventually_gone(pid_t pid)
    {
        // At most 1000 polls of 10 ms, about ten seconds, before the process is judged still
        // alive.
        for (int i = 0; i < 1000 && process_is_running(pid); ++i) {
            ::usleep(10'000);
        }
        return !process_is_running(pid);
    }

    TempFolder folder;
};

TEST_F(BoundedCommand, PassesArgumentsLiterallyWithoutAShell)
{
    // printf applies "%s|" to each of the five remaining arguments, giving "a b|$HOME|';echo
    // x|*||"; a shell would have split "a b", expanded $HOME and the "*" glob, and ended the
    // command at ';'.
    const std::vector<std::string> args = {"%s|", "a b", "$HOME", "';echo x", "*", ""};
    const auto outcome = run("printf", args, 5s, kLimit);
    ASSERT_TRUE(outcome) << outcome.error().message;
    EXPECT_TRUE(outcome->succeeded());
    EXPECT_EQ(outcome->standard_output, "a b|$HOME|';echo x|*||");
}

TEST_F(BoundedCommand, ReportsExitStatusSignalAndBothStreams)
{
    struct Case {
        std::string body;
        Termination termination;
        int status;
        std::string out;
        std::string err;
    };
    // "kill -TERM $$" makes the shell signal itself, so status holds the signal number rather than
    // an exit code; "cat" returning at once shows the child's standard input is at end of file.
    const Case cases[] = {
        {"echo out; echo err >&2; exit 0\n", Termination::Exited, 0, "out\n", "err\n"},
        {"echo partial; exit 3\n", Termination::Exited, 3, "partial\n", ""},
        {"kill -TERM $$\n", Termination::Signaled, SIGTERM, "", ""},
        {"cat\n", Termination::Exited, 0, "", ""}, // standard input is empty
    };
    for (const auto& c : cases) {
        const auto outcome = run(script("case", c.body).string(), {}, 5s, kLimit);
        ASSERT_TRUE(outcome) << c.body;
        EXPECT_EQ(outcome->termination, c.termination) << c.body;
        EXPECT_EQ(outcome->status, c.status) << c.body;
        EXPECT_EQ(outcome->standard_output, c.out) << c.body;
        EXPECT_EQ(outcome->standard_error, c.err) << c.body;
        // The message stays empty for every normal end; only timeout, stop and overflow fill it.
        EXPECT_TRUE(outcome->message.empty());
    }
}

TEST_F(BoundedCommand, FindsTheProgramOnThePathSkippingNonExecutables)
{
    const fs::path first = folder.path() / "first";
    const fs::path second = folder.path() / "second";
    fs::create_directories(first);
    fs::create_directories(second);
    // The copy earlier on the path is not executable, so the search must skip it instead of
    // failing on it.
    write_file(first / "orvo-stand-in", "#!/bin/sh\necho wrong\n"); // not executable
    write_file(second / "orvo-stand-in", "#!/bin/sh\necho \"right $1\"\n");
    fs::permissions(second / "orvo-stand-in", fs::perms(0755));

    const std::string old_path = std::getenv("PATH");
    ::setenv("PATH", (first.string() + "::" + second.string() + ":" + old_path).c_str(), 1);
    const std::vector<std::string> args = {"arg"};
    const auto found = run("orvo-stand-in", args, 5s, kLimit);
    const auto missing = run("orvo-no-such-program", {}, 5s, kLimit);
    ::setenv("PATH", old_path.c_str(), 1);

    ASSERT_TRUE(found) << found.error().message;
    // "right arg" shows that the executable copy in the second folder ran and received the
    // argument.
    EXPECT_EQ(found->standard_output, "right arg\n");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, ErrorKind::NotFound);
}

TEST_F(BoundedCommand, RefusesBadProgramNamesAndArguments)
{
    // Three bytes with an embedded NUL cannot travel as a C string to the program, so the argument
    // is refused before anything starts.
    const std::vector<std::string> with_nul = {std::string("a\0b", 3)};
    EXPECT_EQ(run("", {}, 1s, kLimit).error().kind, ErrorKind::InvalidArgument);
    EXPECT_EQ(run("printf", with_nul, 1s, kLimit).error().kind, ErrorKind::InvalidArgument);
    // An empty program name is invalid input, while an absolute path to nothing is NotFound.
    EXPECT_EQ(run((folder.path() / "absent").string(), {}, 1s, kLimit).error().kind, ErrorKind::NotFound);
}

TEST_F(BoundedCommand, TimeOutKillsTheWholeGroupIncludingGrandchildren)
{
    const auto pid_file = folder.path() / "grandchild.pid";
    // The script starts a background sleep, writes its process id ($!) to the file named by its
    // first argument, prints "started", then sleeps in the foreground.
    const auto path = script("sleeper", "sleep 30 &\necho $! > \"$1\"\necho started\nsleep 30\n");
    const std::vector<std::string> args = {pid_file.string()};
    // The limit leaves a loaded machine time to start the shell and print; the bound on the
    // whole run stays well under the 30 s the script would otherwise take.
    const auto started = std::chrono::steady_clock::now();
    const auto outcome = run(path.string(), args, 2500ms, kLimit);
    ASSERT_TRUE(outcome) << outcome.error().message;
    EXPECT_LT(std::chrono::steady_clock::now() - started, 20s);
    EXPECT_EQ(outcome->termination, Termination::TimedOut);
    // The 2500 ms limit is written as "2.5s" in the message.
    EXPECT_EQ(outcome->message, path.string() + " timed out after 2.5s");
    // Output produced before the kill is kept in the outcome.
    EXPECT_EQ(outcome->standard_output, "started\n");
    const pid_t grandchild = std::stoi(read_file(pid_file));
    // The background sleep was never waited on by the script, so its death shows the whole process
    // group was killed.
    EXPECT_TRUE(eventually_gone(grandchild));
}

TEST_F(BoundedCommand, AStopKillsTheWholeGroupAtOnce)
{
    const auto pid_file = folder.path() / "grandchild.pid";
    const auto started_file = folder.path() / "started";
    const auto path = script("stoppable", "sleep 30 &\necho $! > \"$1\"\ntouch \"$2\"\nsleep 30\n");
    const std::vector<std::string> args = {pid_file.string(), started_file.string()};
    std::stop_source stop;
    std::chrono::steady_clock::time_point stopped_at;
    // Waits up to 2000 polls of 5 ms, about ten seconds, for the script to create its marker file,
    // then asks for the stop.
    std::thread stopper([&] {
        for (int i = 0; i < 2000 && !fs::exists(started_file); ++i) {
            std::this_thread::sleep_for(5ms);
        }
        stopped_at = std::chrono::steady_clock::now();
        stop.request_stop();
    });
    const auto outcome = run(path.string(), args, 60s, kLimit, stop.get_token());
    const auto ended = std::chrono::steady_clock::now();
    stopper.join();
    ASSERT_TRUE(outcome) << outcome.error().message;
    EXPECT_EQ(outcome->termination, Termination::Stopped);
    EXPECT_EQ(outcome->message, path.string() + " was stopped");
    // The run must return within two seconds of the stop, far below its 60 s limit.
    EXPECT_LT(ended - stopped_at, 2s) << "the run outlasted its stop";
    EXPECT_TRUE(eventually_gone(std::stoi(read_file(pid_file))));

    // A stop asked before the run starts nothing that outlives it.
    const auto again = run(path.string(), args, 60s, kLimit, stop.get_token());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->termination, Termination::Stopped);
}

TEST_F(BoundedCommand, GrandchildHoldingTheOutputDoesNotDelayTheResult)
{
    // The grandchild keeps standard output open, so end-of-file never comes;
    // the end of the program itself must finish the run, and the grandchild
    // must not outlive it.
    const auto pid_file = folder.path() / "grandchild.pid";
    const auto path = script("leaver", "sleep 30 &\necho $! > \"$1\"\necho done\nexit 0\n");
    const std::vector<std::string> args = {pid_file.string()};
    const auto outcome = run(path.string(), args, 20s, kLimit);
    ASSERT_TRUE(outcome) << outcome.error().message;
    EXPECT_EQ(outcome->termination, Termination::Exited);
    EXPECT_EQ(outcome->standard_output, "done\n");
    // Even though the run ended on the script's exit, the background sleep must still have been
    // killed.
    EXPECT_TRUE(eventually_gone(std::stoi(read_file(pid_file))));
}

TEST_F(BoundedCommand, OutputPastTheLimitIsCutAndStopsTheProgram)
{
    const std::vector<std::string> args = {"y"};
    // yes prints "y\n" without end; with a 1000-byte limit the output is cut to exactly 1000 bytes
    // and the program is ended.
    const auto outcome = run("yes", args, 20s, 1000);
    ASSERT_TRUE(outcome) << outcome.error().message;
    EXPECT_EQ(outcome->termination, Termination::OutputLimitExceeded);
    EXPECT_EQ(outcome->message, "yes output exceeded the limit of 1000 bytes");
    EXPECT_EQ(outcome->standard_output.size(), 1000U);
}

TEST_F(BoundedCommand, LimitCountsBothStreamsTogether)
{
    // 600 bytes on each stream make 1200 in total, so the shared 1000-byte limit is passed
    // although neither stream reaches it alone.
    const auto path = script("both", "head -c 600 /dev/zero; head -c 600 /dev/zero >&2\n");
    const auto outcome = run(path.string(), {}, 20s, 1000);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->termination, Termination::OutputLimitExceeded);
    EXPECT_EQ(outcome->standard_output.size() + outcome->standard_error.size(), 1000U);
}

TEST_F(BoundedCommand, LargeOutputOnBothStreamsIsCapturedWhole)
{
    // More than a pipe holds on each stream, written alternately: reading only
    // one stream at a time would deadlock.
    const auto path = script("chatty",
        "for i in 1 2 3 4 5 6 7 8; do head -c 100000 /dev/zero; head -c 100000 "
        "/dev/zero >&2; done\n");
    // Eight rounds of 100,000 bytes on each stream make 800,000 per stream and 1,600,000 in total,
    // exactly the limit, so reaching the limit without passing it still succeeds.
    const auto outcome = run(path.string(), {}, 20s, 1'600'000);
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(outcome->succeeded());
    EXPECT_EQ(outcome->standard_output.size(), 800'000U);
    EXPECT_EQ(outcome->standard_error.size(), 800'000U);
}

} // namespace
