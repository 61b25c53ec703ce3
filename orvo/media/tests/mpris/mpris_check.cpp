// Runs under `dbus-run-session`: a private session bus on which playerctl, the
// desktop's usual MPRIS client, talks to the player.

#include "orvo/media/mpris_server.hpp"
#include "orvo/media/player_core.hpp"
#include "orvo/runtime/bounded_command.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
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

    // A relative position is a Seek call.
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

} // namespace
