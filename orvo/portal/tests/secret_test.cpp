/*
 * Tests `Secret::retrieve` in three groups: against a test keyring on the session bus (one secret
 * across calls and processes, one per name, racing first uses agreeing, nothing on disk in the
 * clear), refusal of bad names, and failures when no usable service is there. Checks across
 * processes run the probe program through env and compare its printed "ok <length> <digest>" line
 * with a digest made here, so secret bytes never pass between processes. The `PrivateBus` fixture
 * starts its own dbus-daemon on a socket in a temporary folder, waits until it takes connections
 * and terminates it after each test.
 */
#include "orvo/crypto/base64.hpp"
#include "orvo/crypto/hex.hpp"
#include "orvo/crypto/sha256.hpp"
#include "orvo/portal/secret.hpp"
#include "orvo/runtime/bounded_command.hpp"
#include "orvo/runtime/tests/temp_folder.hpp"

#include <gtest/gtest.h>
#include <systemd/sd-bus.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <spawn.h>
#include <string>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Passed to posix_spawnp so the private dbus-daemon starts with this test process's environment.
extern char** environ;

namespace {

using orvo::portal::Secret;
using orvo::portal::SecretWaits;
using orvo::testing::TempFolder;
namespace bounded_command = orvo::bounded_command;

// scripts/with-keyring sets this once its gnome-keyring answers on the session bus.
bool under_test_keyring()
{
    // Only the exact value "1" counts; an unset variable or any other value means no test keyring.
    const char* ready = std::getenv("LUME_TEST_KEYRING");
    return ready != nullptr && std::string_view(ready) == "1";
}

// A bare if, not wrapped in do/while, so it belongs only as a whole statement at the top of a test
// body.
#define REQUIRE_TEST_KEYRING()                                                                               \
    if (!under_test_keyring()) {                                                                             \
        LUME_MISSING_TOOL("no test keyring: run under scripts/with-keyring (gnome-keyring, dbus)");          \
    }

// The same SHA-256-then-hex form the probe prints, so a digest made here compares with the probe's
// output as plain text.
std::string digest_of(std::span<const std::uint8_t> bytes)
{
    return orvo::crypto::hex_encode(orvo::crypto::sha256(bytes));
}

// Runs the probe program in a process of its own, through env(1) so that `environment` (such
// as "-u", "DISPLAY" or "NAME=value") applies to it alone.
bounded_command::CommandOutcome run_probe(std::vector<std::string> environment, const std::string& name,
    std::string answer_milliseconds = {}, std::string stop_milliseconds = {})
{
    // env options and assignments come first and the probe path after them, since env reads its
    // own arguments until the program name.
    std::vector<std::string> arguments = std::move(environment);
    arguments.push_back(std::string(LUME_BINARY_DIR) + "/bin/orvo_portal_secret_probe");
    arguments.push_back(name);
    // An empty string leaves the argument out; arguments are positional, so a stop given without
    // an answer time would be read by the probe as ANSWER_MILLISECONDS.
    if (!answer_milliseconds.empty()) {
        arguments.push_back(answer_milliseconds);
    }
    if (!stop_milliseconds.empty()) {
        arguments.push_back(stop_milliseconds);
    }
    // A generous deadline for a loaded machine; every case here ends in seconds or less.
    auto outcome = bounded_command::run("env", arguments, std::chrono::seconds(90), 64 * 1024);
    // On a failure to run, the test is marked failed and a default outcome is returned so the
    // caller's own checks fail instead of reading an error as a value.
    if (!outcome) {
        ADD_FAILURE() << "could not run the probe: " << outcome.error().message;
        return {};
    }
    // EXPECT rather than ASSERT because gtest's ASSERT macros can only be used in functions
    // returning void.
    EXPECT_EQ(outcome->termination, bounded_command::Termination::Exited) << outcome->message << "\n"
                                                                          << outcome->standard_error;
    return *outcome;
}

std::string read_whole(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(SecretKeyring, SameSecretOnEveryCallAndInEveryProcess)
{
    REQUIRE_TEST_KEYRING();
    const std::string name = "Lume portal test";

    // The first use happens in another process, which makes and stores the secret.
    const auto made = run_probe({}, name);
    // Checked before the in-process calls so that they find the stored secret and only read it.
    ASSERT_EQ(made.status, 0) << made.standard_output << made.standard_error;

    const auto first = Secret::retrieve(name);
    ASSERT_TRUE(first) << first.error().message;
    const auto second = Secret::retrieve(name);
    ASSERT_TRUE(second) << second.error().message;
    // 32 bytes because the probe made the secret with this name, unless a secret was already kept
    // for it.
    EXPECT_EQ(first->size(), 32U);
    EXPECT_TRUE(std::ranges::equal(first->bytes(), second->bytes()));

    // The whole line, newline included, must match; the probe run below is a third process that
    // must print it too.
    const std::string expected = "ok 32 " + digest_of(first->bytes()) + "\n";
    EXPECT_EQ(made.standard_output, expected);
    EXPECT_EQ(run_probe({}, name).standard_output, expected);
}

TEST(SecretKeyring, EachNameHasItsOwnSecret)
{
    REQUIRE_TEST_KEYRING();
    // Names that differ only in case, in white space or beyond ASCII are different names.
    const std::vector<std::string> names
        = {"Orvo Lume", "orvo lume", "Orvo Lume ", "Orvo Lume 2", "Orvo Lüme"};
    // Equal digests collapse in the set, so its size reaches the five names only when every secret
    // differs.
    std::set<std::string> digests;
    for (const auto& name : names) {
        const auto secret = Secret::retrieve(name);
        ASSERT_TRUE(secret) << name << ": " << secret.error().message;
        // The interface promises at least 16 bytes, not 32, for a secret that already exists.
        EXPECT_GE(secret->size(), 16U);
        digests.insert(digest_of(secret->bytes()));
    }
    EXPECT_EQ(digests.size(), names.size());
}

TEST(SecretKeyring, ProcessesRacingOnFirstUseAgree)
{
    REQUIRE_TEST_KEYRING();
    // Holding the first-use lock lines the processes up behind it, so that they all find no
    // secret and then go on together; each must still end with the one the service kept.
    const char* runtime_folder = std::getenv("XDG_RUNTIME_DIR");
    ASSERT_NE(runtime_folder, nullptr);
    // The lock file the first-use lock uses, under XDG_RUNTIME_DIR, so that holding it here stops
    // every probe before its lookup.
    const std::string lock_path = std::string(runtime_folder) + "/orvo-portal-secret.lock";
    // O_CREAT so the file exists even when no first use has happened yet.
    const int lock = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(lock, 0);
    // Blocks until this descriptor holds the exclusive lock; the probes wait behind it.
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);

    constexpr int process_count = 4;
    std::vector<std::string> outputs(process_count);
    {
        std::vector<std::jthread> processes;
        for (int i = 0; i < process_count; ++i) {
            // Each thread runs one probe process and keeps its standard output; the jthreads join
            // when the block ends.
            processes.emplace_back(
                [&outputs, i] { outputs[i] = run_probe({}, "Lume racing start").standard_output; });
        }
        // Processes that reach the lock later only make the race milder, never a false failure.
        std::this_thread::sleep_for(std::chrono::seconds(2));
        ::close(lock);
    }
    // Runs after all probes have finished, so it reads what the service finally kept.
    const auto secret = Secret::retrieve("Lume racing start");
    ASSERT_TRUE(secret) << secret.error().message;
    for (const auto& output : outputs) {
        EXPECT_EQ(output, "ok 32 " + digest_of(secret->bytes()) + "\n");
    }
}

TEST(SecretKeyring, NeverWrittenToDiskInTheClear)
{
    REQUIRE_TEST_KEYRING();
    const auto secret = Secret::retrieve("Lume disk check");
    ASSERT_TRUE(secret) << secret.error().message;
    const auto bytes = secret->bytes();

    // Raw bytes, hex and three base64 spellings, so a copy in any of these forms is found.
    const std::vector<std::string> forms = {
        std::string(bytes.begin(), bytes.end()),
        orvo::crypto::hex_encode(bytes),
        orvo::crypto::encode_base64(bytes, orvo::crypto::Base64Variant::Standard),
        orvo::crypto::encode_base64(bytes, orvo::crypto::Base64Variant::StandardUnpadded),
        orvo::crypto::encode_base64(bytes, orvo::crypto::Base64Variant::UrlSafeUnpadded),
    };
    // The set removes identical roots; a root nested in another is still walked twice, which only
    // repeats checks.
    std::set<std::filesystem::path> roots;
    for (const char* variable :
        {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"}) {
        if (const char* value = std::getenv(variable)) {
            roots.insert(value);
        }
    }
    int keyring_files = 0;
    for (const auto& root : roots) {
        std::error_code error;
        // The error_code overload: a root that cannot be opened gives an empty walk instead of an
        // exception.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root, error)) {
            if (!entry.is_regular_file()) {
                continue;
            }
            // Counts files lying directly in a folder named "keyrings", the proof checked at the
            // end.
            if (entry.path().parent_path().filename() == "keyrings") {
                ++keyring_files;
            }
            // Read as bytes, so find also matches the raw form with its zero bytes.
            const std::string content = read_whole(entry.path());
            for (const auto& form : forms) {
                EXPECT_EQ(content.find(form), std::string::npos) << entry.path() << " holds the secret";
            }
        }
    }
    // The keyring was written to disk, so the search above looked where the secret is kept.
    EXPECT_GT(keyring_files, 0);
}

TEST(SecretArguments, NamesThatCannotBeStoredAreRefused)
{
    const struct {
        std::string name;
        std::string message;
    } cases[] = {
        {"", "the application name is empty"},
        {"Orvo\xFF Lume", "the application name is not UTF-8 text"},
        {std::string("Orvo\0Lume", 9), "the application name is not UTF-8 text"},
    };
    for (const auto& c : cases) {
        // Refused before any bus is reached, so these cases run without a test keyring.
        const auto secret = Secret::retrieve(c.name);
        ASSERT_FALSE(secret);
        EXPECT_EQ(secret.error().display(), c.message);
    }
}

// Without a session bus the call fails at once with a text that says what is missing.
TEST(SecretUnavailable, NoSessionBus)
{
    // Both environments unset DISPLAY; the first points the bus address at a socket path that does
    // not exist, the second has no address and an empty runtime folder.
    const TempFolder folder;
    const std::vector<std::vector<std::string>> environments = {
        {"-u", "DISPLAY", "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (folder.path() / "no-bus").string()},
        {"-u", "DISPLAY", "-u", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR=" + folder.path().string()},
    };
    for (const auto& environment : environments) {
        const auto outcome = run_probe(environment, "Orvo Lume");
        EXPECT_EQ(outcome.status, 1);
        EXPECT_TRUE(outcome.standard_output.starts_with("error no Secret Service is available: "))
            << outcome.standard_output;
        // Longer than the bare prefix means some reason follows the colon.
        EXPECT_GT(
            outcome.standard_output.size(), std::string("error no Secret Service is available: \n").size());
    }
}

// libsecret is loaded on first use: a copy that cannot be used gives the same error as a
// missing service, and the process ends normally.
TEST(SecretUnavailable, UnusableLibsecret)
{
    // LD_LIBRARY_PATH puts this folder first, so the loader's dlopen of "libsecret-1.so.0" finds
    // the stub there.
    const std::string stub_folder = std::string(LUME_BINARY_DIR) + "/stub-libraries/libsecret";
    ASSERT_TRUE(std::filesystem::exists(stub_folder + "/libsecret-1.so.0"));
    const auto outcome = run_probe({"LD_LIBRARY_PATH=" + stub_folder}, "Orvo Lume");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(
        outcome.standard_output, "error no Secret Service is available: libsecret could not be loaded\n");
}

// A session bus of its own on which no Secret Service runs or can be started.
class PrivateBus : public ::testing::Test {
protected:
    // The configuration names no service folder, so nothing can be started on demand, and its open
    // policy lets any client own any name.
    void SetUp() override
    {
        const auto config = folder_.path() / "bus.conf";
        std::ofstream(config)
            << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig>\n"
               "  <type>session</type>\n"
               "  <listen>unix:path="
            << (folder_.path() / "bus").string()
            << "</listen>\n"
               "  <auth>EXTERNAL</auth>\n"
               "  <policy context=\"default\">\n"
               "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
               "    <allow eavesdrop=\"true\"/>\n"
               "    <allow own=\"*\"/>\n"
               "  </policy>\n"
               "</busconfig>\n";
        std::string program = "dbus-daemon";
        std::string nofork = "--nofork";
        std::string config_argument = "--config-file=" + config.string();
        char* argv[] = {program.data(), nofork.data(), config_argument.data(), nullptr};
        // posix_spawnp looks the program up in PATH; daemon_ is reset to -1 so TearDown signals no
        // process.
        if (::posix_spawnp(&daemon_, "dbus-daemon", nullptr, nullptr, argv, environ) != 0) {
            daemon_ = -1;
            LUME_MISSING_TOOL("dbus-daemon is not installed");
        }
        // The socket file appears when the daemon binds it, a moment before it listens: wait
        // until a connection is taken.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // The 60-second deadline bounds the wait; ASSERT inside SetUp ends the setup and fails the
        // test.
        while (!accepts_connections(folder_.path() / "bus")) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the private bus did not start";
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    static bool accepts_connections(const std::filesystem::path& socket_path)
    {
        // Zeroed first, so the copied path, checked to be shorter than sun_path, stays terminated
        // by a zero byte.
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const std::string path = socket_path.string();
        if (path.size() >= sizeof(address.sun_path)) {
            return false;
        }
        std::copy(path.begin(), path.end(), address.sun_path);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            return false;
        }
        // Any completed connect means the daemon listens; the socket is closed at once either way.
        const bool connected
            = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
        ::close(fd);
        return connected;
    }

    void TearDown() override
    {
        // Greater than zero skips both -1 after a failed spawn and a pid never set; waitpid reaps
        // the daemon.
        if (daemon_ > 0) {
            ::kill(daemon_, SIGTERM);
            ::waitpid(daemon_, nullptr, 0);
        }
    }

    // The address form dbus clients read from DBUS_SESSION_BUS_ADDRESS, for the socket the daemon
    // listens on.
    [[nodiscard]] std::string address() const { return "unix:path=" + (folder_.path() / "bus").string(); }

    TempFolder folder_;
    pid_t daemon_ = -1;
};

// The error must name the service's bus name, so the text says what was not found.
TEST_F(PrivateBus, NoSecretServiceOnTheBus)
{
    const auto outcome = run_probe({"-u", "DISPLAY", "DBUS_SESSION_BUS_ADDRESS=" + address()}, "Orvo Lume");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_TRUE(outcome.standard_output.starts_with("error no Secret Service is available: "))
        << outcome.standard_output;
    EXPECT_NE(outcome.standard_output.find("org.freedesktop.secrets"), std::string::npos)
        << outcome.standard_output;
}

// An sd-bus connection owns org.freedesktop.secrets but is never processed, so calls to it get no
// reply.
TEST_F(PrivateBus, SilentSecretServiceRunsOutOfTime)
{
    // Takes the Secret Service's name and never reads a message sent to it.
    sd_bus* raw = nullptr;
    ASSERT_GE(sd_bus_new(&raw), 0);
    // sd_bus_flush_close_unref runs on every exit, including an early ASSERT return, releasing the
    // name with the connection.
    const std::unique_ptr<sd_bus, decltype(&sd_bus_flush_close_unref)> silent(raw, &sd_bus_flush_close_unref);
    ASSERT_GE(sd_bus_set_address(silent.get(), address().c_str()), 0);
    ASSERT_GE(sd_bus_set_bus_client(silent.get(), 1), 0);
    ASSERT_GE(sd_bus_start(silent.get()), 0);
    ASSERT_GE(sd_bus_request_name(silent.get(), "org.freedesktop.secrets", 0), 0);

    // An answer wait of 1000 ms gives the reported "no answer within 1 second".
    const auto outcome
        = run_probe({"-u", "DISPLAY", "DBUS_SESSION_BUS_ADDRESS=" + address()}, "Orvo Lume", "1000");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.standard_output, "error no Secret Service is available: no answer within 1 second\n");
}

// A program that quits while the service stays silent does not wait out the time limit: the
// stop ends the call at once.
TEST_F(PrivateBus, StopEndsTheWaitForASilentService)
{
    sd_bus* raw = nullptr;
    ASSERT_GE(sd_bus_new(&raw), 0);
    const std::unique_ptr<sd_bus, decltype(&sd_bus_flush_close_unref)> silent(raw, &sd_bus_flush_close_unref);
    ASSERT_GE(sd_bus_set_address(silent.get(), address().c_str()), 0);
    ASSERT_GE(sd_bus_set_bus_client(silent.get(), 1), 0);
    ASSERT_GE(sd_bus_start(silent.get()), 0);
    ASSERT_GE(sd_bus_request_name(silent.get(), "org.freedesktop.secrets", 0), 0);

    // 60000 ms to answer but a stop after 300 ms: only the stop can end the call in time.
    const auto outcome
        = run_probe({"-u", "DISPLAY", "DBUS_SESSION_BUS_ADDRESS=" + address()}, "Orvo Lume", "60000", "300");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.standard_output,
        "error no Secret Service is available: stopped before the Secret Service answered\n");
    long long took = -1;
    // The probe writes the elapsed time to standard error whenever a stop time is given.
    ASSERT_EQ(std::sscanf(outcome.standard_error.c_str(), "took %lld ms", &took), 1)
        << outcome.standard_error;
    // Well under the 60-second answer wait, so the stop ended the wait.
    EXPECT_LT(took, 5000) << "the stop did not end the wait";
}

} // namespace
