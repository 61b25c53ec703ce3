// Runs under `dbus-run-session`: a private session bus on which playerctl, the
// desktop's usual MPRIS client, talks to the player.

#include "orvo/media/media_control_handler.hpp"
#include "orvo/media/mpris_server.hpp"
#include "orvo/media/player_core.hpp"
#include "orvo/runtime/bounded_command.hpp"

#include <gtest/gtest.h>
#include <systemd/sd-bus.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using orvo::media::MediaEngine;
using orvo::media::MediaSource;
using orvo::media::MprisServer;
using orvo::media::PlayerCore;
using orvo::media::PlayerState;

constexpr const char* kBusName = "orvo-lume-check";

// playerctl's standard output without the trailing line break; a failed run
// fails the test and gives an empty text.
std::string playerctl(std::vector<std::string> arguments)
{
    const auto outcome = orvo::bounded_command::run("playerctl", arguments, 5s, 64 * 1024);
    if (!outcome) {
        ADD_FAILURE() << "playerctl did not run: " << outcome.error().message;
        return {};
    }
    if (!outcome->succeeded()) {
        ADD_FAILURE() << "playerctl failed: " << outcome->standard_error;
    }
    std::string text = outcome->standard_output;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    return text;
}

std::string player_query(const std::string& what, const std::string& key = {})
{
    std::vector<std::string> arguments = {"--player", kBusName, what};
    if (!key.empty()) {
        arguments.push_back(key);
    }
    return playerctl(std::move(arguments));
}

// Runs the player's frame work until `done` holds, for at most five seconds.
bool pump_until(PlayerCore& player, const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < deadline) {
        player.pump_media_controls();
        player.sync();
        if (done()) {
            return true;
        }
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

TEST(MprisUnderSessionBus, Playerctl_SeesThePlayer_AndItsCommandsReachIt)
{
    ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr) << "run this under dbus-run-session";
    auto engine = MediaEngine::create_synthesized();
    ASSERT_TRUE(engine) << engine.error().message;
    PlayerCore player(PlayerState {}, std::move(*engine));
    ASSERT_TRUE(player.open(MediaSource::from_url("https://demo.invalid/clip.mp4")));
    player.set_now_playing(
        "vid-donut_1", "Glazed donuts, ranked \xE2\x9C\x93", "Pastry Channel", "https://img.invalid/t.jpg");
    player.enable_mpris(kBusName, "Orvo Lume");
    ASSERT_TRUE(player.mpris_enabled());
    player.pump_media_controls();

    const std::string players = playerctl({"--list-all"});
    EXPECT_NE(players.find(kBusName), std::string::npos) << players;
    EXPECT_EQ(player_query("metadata", "xesam:title"), "Glazed donuts, ranked \xE2\x9C\x93");
    EXPECT_EQ(player_query("metadata", "xesam:artist"), "Pastry Channel");
    EXPECT_EQ(player_query("metadata", "mpris:artUrl"), "https://img.invalid/t.jpg");
    EXPECT_EQ(player_query("status"), "Paused");

    player_query("play-pause");
    ASSERT_TRUE(pump_until(player, [&] { return player.state().playing; }))
        << "PlayPause did not reach the player";
    EXPECT_EQ(player_query("status"), "Playing");

    // A relative position is a Seek call; the stream takes it once it is ready to seek.
    ASSERT_TRUE(pump_until(player, [&] { return player.state().can_seek; }));
    const std::int64_t before = player.state().position_ms;
    playerctl({"--player", kBusName, "position", "30+"});
    ASSERT_TRUE(pump_until(player, [&] { return player.state().position_ms >= before + 29000; }))
        << "Seek did not reach the player; position " << player.state().position_ms;

    player_query("pause");
    ASSERT_TRUE(pump_until(player, [&] { return !player.state().playing; }));
    EXPECT_EQ(player_query("status"), "Paused");

    player.set_now_playing("vid2", "Second video", "Other Channel", "");
    EXPECT_EQ(player_query("metadata", "xesam:title"), "Second video");
}

// gdbus's answer to a call on the player's root object, without the trailing line break.
std::string root_call(
    const std::string& bus_name, const std::string& method, std::vector<std::string> arguments)
{
    std::vector<std::string> command = {"call", "--session", "--dest", "org.mpris.MediaPlayer2." + bus_name,
        "--object-path", "/org/mpris/MediaPlayer2", "--method", method};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const auto outcome = orvo::bounded_command::run("gdbus", command, 5s, 64 * 1024);
    if (!outcome || !outcome->succeeded()) {
        ADD_FAILURE() << "gdbus " << method << " failed"
                      << (outcome ? ": " + outcome->standard_error : std::string());
        return {};
    }
    std::string text = outcome->standard_output;
    while (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    return text;
}

struct RaiseCounter final : orvo::media::MediaControlHandler {
    void play() override { }
    void pause() override { }
    void toggle_play() override { }
    void stop() override { }
    void seek_to_ms(std::int64_t) override { }
    void raise() override { ++raised; }
    int raised = 0;
};

// With its desktop entry the player names the application to the desktop and offers to raise
// its window; the Raise call reaches the owner. Without one it offers no Raise.
TEST(MprisUnderSessionBus, DesktopEntry_NamesTheApplication_AndRaiseReachesTheOwner)
{
    auto engine = MediaEngine::create_synthesized();
    ASSERT_TRUE(engine) << engine.error().message;
    PlayerCore player(PlayerState {}, std::move(*engine));
    player.enable_mpris("orvo-lume-entry", "Orvo Lume", {}, "so.orvo.lume");
    ASSERT_TRUE(player.mpris_enabled());
    const auto property = [](const std::string& bus_name, const std::string& name) {
        return root_call(bus_name, "org.freedesktop.DBus.Properties.Get", {"org.mpris.MediaPlayer2", name});
    };
    EXPECT_EQ(property("orvo-lume-entry", "DesktopEntry"), "(<'so.orvo.lume'>,)");
    EXPECT_EQ(property("orvo-lume-entry", "CanRaise"), "(<true>,)");
    root_call("orvo-lume-entry", "org.mpris.MediaPlayer2.Raise", {});
    RaiseCounter owner;
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (owner.raised == 0 && std::chrono::steady_clock::now() < deadline) {
        player.pump_media_controls(&owner);
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(owner.raised, 1);

    auto other_engine = MediaEngine::create_synthesized();
    ASSERT_TRUE(other_engine);
    PlayerCore plain(PlayerState {}, std::move(*other_engine));
    plain.enable_mpris("orvo-lume-plain", "Orvo Lume");
    ASSERT_TRUE(plain.mpris_enabled());
    EXPECT_EQ(property("orvo-lume-plain", "CanRaise"), "(<false>,)");
}

TEST(MprisUnderSessionBus, Start_RefusesATakenOrMalformedName)
{
    auto first = MprisServer::start("orvo-lume-twice", "Orvo Lume");
    ASSERT_TRUE(first) << first.error().message;
    EXPECT_EQ((*first)->bus_name(), "org.mpris.MediaPlayer2.orvo-lume-twice");
    const auto second = MprisServer::start("orvo-lume-twice", "Orvo Lume");
    EXPECT_FALSE(second);
    const auto malformed = MprisServer::start("no spaces allowed", "Orvo Lume");
    EXPECT_FALSE(malformed);
}

// A frame loop that sleeps until something wakes it, as the application's does
// when nothing animates: media-control commands reach the player only through the
// wake-up given to `enable_mpris`. It owns the player on its own thread and
// records what the player shows after each wake-up.
class IdleLoop {
public:
    using Clock = std::chrono::steady_clock;
    struct Seen {
        bool playing = false;
        std::int64_t position_ms = 0;
        bool can_seek = false;
        Clock::time_point at;
        int wakes = 0;
    };

    explicit IdleLoop(const char* bus_name)
        : thread_([this, bus_name] { run(bus_name); })
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return started_; });
    }
    ~IdleLoop()
    {
        {
            std::lock_guard lock(mutex_);
            quit_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    IdleLoop(const IdleLoop&) = delete;
    IdleLoop& operator=(const IdleLoop&) = delete;

    bool mpris_enabled() const { return mpris_enabled_; }

    // Waits up to `limit` for a wake-up after which `done` holds.
    std::optional<Seen> wait_for(
        const std::function<bool(const Seen&)>& done, std::chrono::milliseconds limit = 2000ms)
    {
        std::unique_lock lock(mutex_);
        if (!changed_.wait_for(lock, limit, [&] { return seen_.wakes > 0 && done(seen_); })) {
            return std::nullopt;
        }
        return seen_;
    }

private:
    void run(const char* bus_name)
    {
        auto engine = MediaEngine::create_synthesized();
        PlayerCore player(PlayerState {}, engine ? std::optional(std::move(*engine)) : std::nullopt);
        if (player.open(MediaSource::from_url("https://demo.invalid/clip.mp4"))) {
            player.set_now_playing("vid-idle", "Idle loop", "Channel", "");
        }
        const auto wake = [this] {
            {
                std::lock_guard lock(mutex_);
                woken_ = true;
            }
            wake_.notify_all();
        };
        // The engine wakes it too, as the window's loop is woken for the stream's news.
        player.set_wake(wake);
        player.enable_mpris(bus_name, "Orvo Lume", wake);
        player.pump_media_controls();
        {
            std::lock_guard lock(mutex_);
            mpris_enabled_ = player.mpris_enabled();
            started_ = true;
        }
        changed_.notify_all();
        std::unique_lock lock(mutex_);
        while (true) {
            wake_.wait(lock, [this] { return woken_ || quit_; });
            if (quit_) {
                return;
            }
            woken_ = false;
            lock.unlock();
            player.pump_media_controls();
            player.sync();
            lock.lock();
            seen_ = {player.state().playing, player.state().position_ms, player.state().can_seek,
                Clock::now(), seen_.wakes + 1};
            changed_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable changed_;
    bool woken_ = false;
    bool quit_ = false;
    bool started_ = false;
    bool mpris_enabled_ = false;
    Seen seen_;
    std::thread thread_;
};

// Calls a method of the player interface on `name`; answers the D-Bus error name,
// empty on success.
std::string call_player(sd_bus* bus, const std::string& name, const char* method, const char* types = nullptr,
    const char* track = nullptr, std::int64_t value = 0)
{
    sd_bus_error error {};
    sd_bus_message* reply = nullptr;
    int result = 0;
    if (types == nullptr) {
        result = sd_bus_call_method(bus, name.c_str(), "/org/mpris/MediaPlayer2",
            "org.mpris.MediaPlayer2.Player", method, &error, &reply, "");
    } else if (std::string_view(types) == "x") {
        result = sd_bus_call_method(bus, name.c_str(), "/org/mpris/MediaPlayer2",
            "org.mpris.MediaPlayer2.Player", method, &error, &reply, "x", value);
    } else if (std::string_view(types) == "ox") {
        result = sd_bus_call_method(bus, name.c_str(), "/org/mpris/MediaPlayer2",
            "org.mpris.MediaPlayer2.Player", method, &error, &reply, "ox", track, value);
    } else {
        result = sd_bus_call_method(bus, name.c_str(), "/org/mpris/MediaPlayer2",
            "org.mpris.MediaPlayer2.Player", method, &error, &reply, "s", track);
    }
    std::string answer = result < 0 ? (error.name != nullptr ? error.name : "failed") : "";
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
    return answer;
}

// The player's CanSeek; none when it cannot be read.
std::optional<bool> can_seek_of(sd_bus* bus, const std::string& name)
{
    int value = 0;
    sd_bus_error error {};
    const int result = sd_bus_get_property_trivial(bus, name.c_str(), "/org/mpris/MediaPlayer2",
        "org.mpris.MediaPlayer2.Player", "CanSeek", &error, 'b', &value);
    sd_bus_error_free(&error);
    return result >= 0 ? std::optional(value != 0) : std::nullopt;
}

std::string status_of(sd_bus* bus, const std::string& name)
{
    char* text = nullptr;
    sd_bus_error error {};
    std::string status;
    if (sd_bus_get_property_string(bus, name.c_str(), "/org/mpris/MediaPlayer2",
            "org.mpris.MediaPlayer2.Player", "PlaybackStatus", &error, &text)
        >= 0) {
        status = text;
    }
    std::free(text);
    sd_bus_error_free(&error);
    return status;
}

TEST(MprisUnderSessionBus, CommandsWakeAnIdleLoopAndTakeEffect)
{
    ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr) << "run this under dbus-run-session";
    IdleLoop loop("orvo-lume-idle");
    ASSERT_TRUE(loop.mpris_enabled());
    const std::string name = "org.mpris.MediaPlayer2.orvo-lume-idle";
    sd_bus* raw = nullptr;
    ASSERT_GE(sd_bus_open_user(&raw), 0);
    std::unique_ptr<sd_bus, decltype(&sd_bus_flush_close_unref)> bus(raw, &sd_bus_flush_close_unref);
    using Seen = IdleLoop::Seen;

    // Each command must take effect in a loop that only its wake-up can run; the
    // time from sending it to the loop having run it is printed (the loop has no
    // timer, so without the wake-up nothing would ever happen).
    const auto timed = [&](const char* what, const std::function<std::string()>& send,
                           const std::function<bool(const Seen&)>& done) {
        const auto sent = IdleLoop::Clock::now();
        EXPECT_EQ(send(), "") << what;
        const auto seen = loop.wait_for(done);
        ASSERT_TRUE(seen) << what << " did not take effect in an idle loop";
        std::printf("%s took effect after %.1f ms\n", what,
            std::chrono::duration<double, std::milli>(seen->at - sent).count());
    };
    timed(
        "Play", [&] { return call_player(bus.get(), name, "Play"); },
        [](const Seen& s) { return s.playing; });
    EXPECT_EQ(status_of(bus.get(), name), "Playing");
    timed(
        "Pause", [&] { return call_player(bus.get(), name, "Pause"); },
        [](const Seen& s) { return !s.playing; });
    EXPECT_EQ(status_of(bus.get(), name), "Paused");
    // The stream takes a seek once it is ready for one, and then media controls say it can. A
    // machine busy with other tests can take a while to get the stream that far.
    ASSERT_TRUE(loop.wait_for([](const Seen& s) { return s.can_seek; }, 30s))
        << "the stream never became seekable";
    std::int64_t before = 0;
    timed(
        "Seek", [&] { return call_player(bus.get(), name, "Seek", "x", nullptr, 30'000'000); },
        [&](const Seen& s) { return s.position_ms >= before + 30000; });
    EXPECT_EQ(can_seek_of(bus.get(), name), true);

    // SetPosition names the current track; a stale track id or a position below
    // zero is ignored.
    char* track = nullptr;
    ASSERT_GE(sd_bus_path_encode("/org/orvo/media/track", "vid-idle", &track), 0);
    const std::string current_track(track);
    std::free(track);
    timed(
        "SetPosition",
        [&] { return call_player(bus.get(), name, "SetPosition", "ox", current_track.c_str(), 5'000'000); },
        [](const Seen& s) { return s.position_ms == 5000; });
    EXPECT_EQ(
        call_player(bus.get(), name, "SetPosition", "ox", "/org/orvo/media/track/other", 9'000'000), "");
    EXPECT_EQ(call_player(bus.get(), name, "SetPosition", "ox", current_track.c_str(), -1), "");
    EXPECT_FALSE(loop.wait_for([](const Seen& s) { return s.position_ms != 5000; }, 200ms).has_value())
        << "an ignored SetPosition moved the player";

    EXPECT_EQ(call_player(bus.get(), name, "Next"), "");
    EXPECT_EQ(call_player(bus.get(), name, "Previous"), "");
    EXPECT_EQ(call_player(bus.get(), name, "OpenUri", "s", "https://example.invalid/v.mp4"),
        "org.freedesktop.DBus.Error.NotSupported");

    timed(
        "Play again", [&] { return call_player(bus.get(), name, "Play"); },
        [](const Seen& s) { return s.playing; });
    timed(
        "Stop", [&] { return call_player(bus.get(), name, "Stop"); },
        [](const Seen& s) { return !s.playing && s.position_ms == 0; });
    EXPECT_EQ(status_of(bus.get(), name), "Stopped");
}

} // namespace
