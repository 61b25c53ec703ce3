/*
 * Checks spawn_named in four ways. The name a thread sees is the requested one cut to fifteen
 * bytes without splitting a UTF-8 character. An exception that leaves a body ends only its thread.
 * A body can own move-only state. A process can exit while detached workers are blocked or waking.
 * The exit cases run in forked children, so a crash there shows as an exit code instead of ending
 * the test run.
 */
#include "orvo/runtime/channel/channel.hpp"
#include "orvo/runtime/named_thread.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <pthread.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

std::string name_seen_inside(const std::string& requested)
{
    std::string seen;
    // The name is read from inside the thread, so this checks what pthread actually holds, not
    // only what thread_name_for computes.
    auto thread = orvo::spawn_named(requested, [&seen] {
        std::array<char, 64> buffer {};
        ::pthread_getname_np(::pthread_self(), buffer.data(), buffer.size());
        seen = buffer.data();
    });
    EXPECT_TRUE(thread);
    thread->join();
    return seen;
}

TEST(NamedThread, NameIsCutToFifteenBytesAtACharacterBoundary)
{
    struct Case {
        std::string requested;
        std::string expected;
    };
    const Case cases[] = {
        {"lume-fetch", "lume-fetch"},
        {"lume-grayjay-sync", "lume-grayjay-sy"},
        {"exactly-15-byte", "exactly-15-byte"},
        // "é" is two bytes and would straddle byte 15.
        {"12345678901234é", "12345678901234"},
        {"", ""},
    };
    for (const auto& c : cases) {
        // The pure name function and the name a started thread reports must both match the
        // expected cut.
        EXPECT_EQ(orvo::thread_name_for(c.requested), c.expected) << c.requested;
        EXPECT_EQ(name_seen_inside(c.requested), c.expected) << c.requested;
    }
}

TEST(NamedThread, EscapingExceptionEndsOnlyThatThread)
{
    auto thrower = orvo::spawn_named("thrower", [] { throw std::runtime_error("boom"); });
    ASSERT_TRUE(thrower);
    thrower->join();
    auto odd = orvo::spawn_named("odd", [] { throw 42; });
    ASSERT_TRUE(odd);
    odd->join();
}

TEST(NamedThread, BodyOwnsMoveOnlyState)
{
    auto [tx, rx] = orvo::channel::bounded<int>(1);
    auto worker
        = orvo::spawn_named("owner", [rx = std::move(rx)]() mutable { EXPECT_EQ(rx.recv().value(), 5); });
    ASSERT_TRUE(worker);
    ASSERT_TRUE(tx.send(5));
    worker->join();
}

// Runs `scenario` in a child process and answers how the child ended.
int exit_code_of(void (*scenario)())
{
    const pid_t child = ::fork();
    if (child == 0) {
        scenario();
        std::exit(0); // runs static destructors while the worker still lives
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child killed by a signal maps to 128 plus the signal number, as shells report it. That
    // value is never 0, so the expectation fails.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(NamedThread, ProcessExitsCleanlyWhileAWorkerIsBlocked)
{
    const auto blocked_in_recv = [] {
        auto [tx, rx] = orvo::channel::bounded<int>(1);
        auto worker
            = orvo::spawn_named("blocked", [rx = std::move(rx)]() mutable { static_cast<void>(rx.recv()); });
        worker->detach();
        // The sender stays alive in a leaked copy, so the worker never wakes.
        static const auto* const kept_alive = new orvo::channel::Sender<int>(tx);
        static_cast<void>(kept_alive);
    };
    const auto waking_at_exit = [] {
        auto [tx, rx] = orvo::channel::bounded<int>(1);
        auto worker = orvo::spawn_named("waking", [rx = std::move(rx)]() mutable {
            while (rx.recv()) { }
            throw std::runtime_error("worker ends while the process exits");
        });
        worker->detach();
        // Dropping the sender wakes the worker just as static destruction begins.
    };
    // Both scenarios must end with status 0: neither a worker blocked forever nor one throwing as
    // the process exits may abort it.
    EXPECT_EQ(exit_code_of(blocked_in_recv), 0);
    EXPECT_EQ(exit_code_of(waking_at_exit), 0);
}

} // namespace
