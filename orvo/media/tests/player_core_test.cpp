/*
 * Tests PlayerCore against a synthesized media engine. Control calls must show in the state record
 * at once, and sync must move the position and deliver new pictures. A player with no engine, or
 * one given a refused source, must stay as it was. Queued setting changes must be taken once, in
 * order. Without a reachable session bus, media controls must stay off while playback goes on.
 */
#include "orvo/media/mpris_server.hpp"
#include "orvo/media/player_core.hpp"
#include "orvo/runtime/tests/temp_folder.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;
using orvo::media::MediaEngine;
using orvo::media::MediaSource;
using orvo::media::PlayerCore;
using orvo::media::PlayerState;
using orvo::media::SettingChange;

// Runs the player's frame work until `done` holds, for at most five seconds.
bool sync_until(PlayerCore& player, const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    // The condition is checked right after each sync, so one that already holds after the first
    // sync returns at once rather than after a sleep.
    while (std::chrono::steady_clock::now() < deadline) {
        player.sync();
        if (done()) {
            return true;
        }
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

PlayerCore synthesized_player()
{
    auto engine = MediaEngine::create_synthesized();
    EXPECT_TRUE(engine) << engine.error().message;
    // If the engine cannot be built, the failure is recorded but an engine-less player is still
    // returned, so each test fails at its own assertions instead of here.
    return PlayerCore(PlayerState {}, engine ? std::optional(std::move(*engine)) : std::nullopt);
}

TEST(PlayerCore, Controls_KeepTheStateRecordCurrent)
{
    PlayerCore player = synthesized_player();
    ASSERT_NE(player.engine(), nullptr);
    EXPECT_FALSE(player.state().has_source);
    ASSERT_TRUE(player.open(MediaSource::from_url("https://demo.invalid/clip.mp4")));
    EXPECT_TRUE(player.state().has_source);

    player.seek_to_ms(45000);
    // Seek and play change the state record without a sync; only the running position waits for
    // sync.
    EXPECT_EQ(player.state().position_ms, 45000);
    player.play();
    EXPECT_TRUE(player.state().playing);
    // Passing 45100 shows playback ran on from the sought point, not from zero.
    ASSERT_TRUE(
        sync_until(player, [&] { return player.frame() != nullptr && player.state().position_ms > 45100; }))
        << "position " << player.state().position_ms;

    // sync reports new pictures; the picture itself moves.
    const std::uint64_t serial = player.frame()->serial;
    // A changed serial means sync delivered a new picture, not the same one again.
    ASSERT_TRUE(sync_until(player, [&] { return player.frame()->serial != serial; }));

    player.toggle_play();
    EXPECT_FALSE(player.state().playing);
    player.toggle_play();
    EXPECT_TRUE(player.state().playing);
    player.pause();
    EXPECT_FALSE(player.state().playing);
}

TEST(PlayerCore, WithoutAnEngine_NothingOpensAndNothingBreaks)
{
    // The odd starting position lets the test show that no call below touched it.
    PlayerCore player(PlayerState {.position_ms = 7}, std::nullopt);
    EXPECT_FALSE(player.open(MediaSource::from_url("https://example.invalid/a.webm")));
    player.play();
    player.seek_to_ms(1000);
    player.pump_media_controls();
    EXPECT_FALSE(player.sync());
    EXPECT_FALSE(player.state().playing);
    EXPECT_EQ(player.state().position_ms, 7);
    EXPECT_EQ(player.frame(), nullptr);
}

TEST(PlayerCore, RefusedSource_LeavesThePlayerAsItWas)
{
    PlayerCore player = synthesized_player();
    ASSERT_TRUE(player.open(MediaSource::from_url("https://demo.invalid/clip.mp4")));
    player.play();
    // A refused open must not drop the playing source or stop playback.
    EXPECT_FALSE(player.open(MediaSource::from_url("file:///etc/passwd")));
    EXPECT_TRUE(player.state().has_source);
    EXPECT_TRUE(player.state().playing);
}

TEST(PlayerCore, SettingChanges_AreTakenOnceInOrder)
{
    PlayerCore player(PlayerState {}, std::nullopt);
    // Two changes to the same key are both kept, not merged into the last one.
    player.push_setting_change({"resolution", 2});
    player.push_setting_change({"resolution", 0});
    EXPECT_EQ(
        player.take_setting_changes(), (std::vector<SettingChange> {{"resolution", 2}, {"resolution", 0}}));
    // The first take drained the queue.
    EXPECT_TRUE(player.take_setting_changes().empty());
}

// Without a session bus, media controls stay off and the player works on.
TEST(PlayerCore, EnableMpris_WithoutASessionBus_StaysOffQuietly)
{
    const orvo::testing::TempFolder temp;
    const auto& folder = temp.path();
    // Both variables point into an empty temporary folder, so the bus address names a socket that
    // does not exist and connecting fails.
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (folder / "no-bus").string()).c_str(), 1);
    setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);

    EXPECT_FALSE(orvo::media::MprisServer::start("orvo-lume-nobus", "Orvo Lume"));
    PlayerCore player = synthesized_player();
    player.enable_mpris("orvo-lume-nobus", "Orvo Lume");
    EXPECT_FALSE(player.mpris_enabled());
    ASSERT_TRUE(player.open(MediaSource::from_url("https://demo.invalid/clip.mp4")));
    player.play();
    player.pump_media_controls();
    EXPECT_TRUE(player.state().playing);
    // Pictures still arrive with media controls off.
    EXPECT_TRUE(sync_until(player, [&] { return player.frame() != nullptr; }));
}

} // namespace
