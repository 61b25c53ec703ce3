/*
 * Tests that a PlayerHost widget sets a shared VideoPlayer into a page layout and hands the player
 * its bounds, pointer and key input and toggle state. They also test that one player keeps its
 * state across the pages built around it. Each test builds a player on a synthesized or silent
 * media engine and wraps it in a watch page run by a FrameDriver. It then finds the host by its id
 * and sends events through the driver. The seek-bar test serves a generated clip from a loopback
 * server, so the player learns a real duration before the pointer presses are checked.
 */
#include "loopback_server.hpp"
#include "orvo/runtime/tests/temp_folder.hpp"
#include "orvo/ui/launch/frame_driver.hpp"
#include "test_clip.hpp"
#include "widgets/flex.hpp"
#include "widgets/player_host.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

namespace {

namespace input = orvo_ui::input;
namespace launch = orvo_ui::launch;
namespace scene = orvo_ui::scene;
namespace theme = orvo_ui::theme;
namespace widget = orvo_ui::widget;
using orvo_ui::Point;
using orvo_ui::Rect;
using namespace std::chrono_literals;
using orvo::media::MediaEngine;
using orvo::media::MediaSource;
using widget::VideoPlayer;
using widgets::Flex;
using widgets::PlayerHost;
using widgets::SharedPlayer;

// The player is built even when the synthesized engine fails: the player gets nullopt, and the
// EXPECT records the failure without ending the test.
SharedPlayer synthesized_player()
{
    auto engine = MediaEngine::create_synthesized();
    EXPECT_TRUE(engine) << engine.error().message;
    return std::make_shared<VideoPlayer>(
        VideoPlayer::with_engine({}, engine ? std::optional(std::move(*engine)) : std::nullopt));
}

// A watch page: a 40-high bar above the player's host, 200 high, in a 400-wide view.
std::unique_ptr<launch::FrameDriver> watch_page(const SharedPlayer& player)
{
    // A full-width column holds the 40-high row and then the 200-high host, so the host starts at
    // y 40 and spans the whole 400-wide view.
    auto page = Flex::column()
                    .with_width(widgets::SizeSpec::full())
                    .with_child(Flex::row().with_height(widgets::SizeSpec::length(40)))
                    .with_child(PlayerHost(player, 200));
    auto driver = std::make_unique<launch::FrameDriver>(
        std::make_unique<Flex>(std::move(page)), theme::Theme::dark(), 1.0);
    // One frame is drawn before returning, so layout has run and every widget has its bounds when
    // the caller looks.
    driver->set_viewport(400, 400);
    scene::Scene scene;
    EXPECT_TRUE(driver->frame(scene).has_value());
    return driver;
}

// Depth-first and preorder: a widget is checked before its children, and the first match wins.
// Answers nullptr when nothing in the subtree carries the id.
widget::Widget* find_by_id(widget::Widget& widget, std::string_view id)
{
    if (widget.id() == id) {
        return &widget;
    }
    for (const auto& child : widget.children()) {
        if (auto* found = find_by_id(*child, id)) {
            return found;
        }
    }
    return nullptr;
}

TEST(PlayerHost, FoundByItsIdWithThePlayersBounds)
{
    const SharedPlayer player = synthesized_player();
    auto driver = watch_page(player);
    widget::Widget* surface = find_by_id(driver->root(), "watch_video_surface");
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->widget_name(), "PlayerHost");
    // Origin (0, 40), size 400 by 200: below the 40-high bar in the 400-wide view. The host passes
    // the same rectangle on to the player.
    EXPECT_EQ(surface->bounds(), Rect::from_size(0, 40, 400, 200));
    EXPECT_EQ(player->bounds(), surface->bounds());
    EXPECT_TRUE(surface->is_focusable());
    EXPECT_FALSE(surface->is_layout_dirty());
    EXPECT_FALSE(surface->layout_needs_measure());
    ASSERT_NE(surface->as_player_bridge(), nullptr);
    // No media has been opened yet, so the bridge cannot report the video's dimensions.
    EXPECT_FALSE(surface->as_player_bridge()->dimensions().known);
}

TEST(PlayerHost, SuccessivePagesShareOnePlayerThatKeepsItsState)
{
    const SharedPlayer player = synthesized_player();
    {
        auto first = watch_page(player);
        ASSERT_TRUE(player->open(MediaSource::from_url("https://demo.invalid/clip.mp4")));
        // A click through the first page's host reaches the player and focuses it.
        const Point middle = player->bounds().center();
        first->dispatch(input::PointerPress {input::PointerButton::Primary, middle});
        first->dispatch(input::PointerRelease {input::PointerButton::Primary, middle});
        // A full click at the player's centre turns playback on.
        EXPECT_TRUE(player->state().playback.playing);
        EXPECT_EQ(first->focused()->widget_name(), "PlayerHost");
        EXPECT_TRUE(first->focused()->has_focus());
    }
    // The first driver and its page are gone at this point. The shared pointer keeps the player,
    // with its source and playing state, for the second page.
    auto second = watch_page(player);
    widget::Widget* host = find_by_id(second->root(), "watch_video_surface");
    ASSERT_NE(host, nullptr);
    EXPECT_TRUE(player->state().playback.playing);
    EXPECT_TRUE(player->state().playback.has_source);
    // Keys reach the player through the new host once it has focus.
    second->focus(host);
    // Space toggles the playback that the click started, so playing turns off.
    second->dispatch(input::KeyPress {input::Key::named(input::NamedKey::Space), {}, false});
    EXPECT_FALSE(player->state().playback.playing);
}

TEST(PlayerHost, ToggleStateGoesToThePlayerAndAnEqualValueChangesNothing)
{
    const SharedPlayer player = synthesized_player();
    auto driver = watch_page(player);
    widget::Widget* host = find_by_id(driver->root(), "watch_video_surface");
    widget::PlayerBridge* bridge = host->as_player_bridge_mut();
    // Clears the redraw flag, so any later needs_redraw comes only from the toggle calls.
    host->mark_drawn();
    EXPECT_FALSE(player->needs_redraw());
    bridge->set_toggle_state(false); // the stored default: still unset
    EXPECT_EQ(bridge->toggle_state(), std::nullopt);
    EXPECT_FALSE(host->needs_redraw());
    bridge->set_toggle_state(true);
    EXPECT_EQ(bridge->toggle_state(), true);
    EXPECT_EQ(player->toggle_state(), true);
    EXPECT_TRUE(host->needs_redraw());
    host->mark_drawn();
    // Setting the value the player already holds must not ask for a redraw.
    bridge->set_toggle_state(true);
    EXPECT_FALSE(player->needs_redraw());
}

TEST(PlayerHost, APressOnTheSeekBarSeeksToThatFractionOfTheClip)
{
    // The temporary folder is removed when the lambda returns. Only the clip's bytes, copied into
    // the string, outlive it.
    const std::string clip = [] {
        const orvo::testing::TempFolder folder;
        return lume_test::make_clip(folder.path());
    }();
    ASSERT_GT(clip.size(), 1000u);
    lume_test::LoopbackServer server;
    server.http().Get("/clip.webm", [&clip](const httplib::Request&, httplib::Response& response) {
        response.set_content(clip, "video/webm");
    });
    server.start();

    // A real engine with silent audio decodes the served clip, so a duration becomes known.
    auto engine = MediaEngine::create({orvo::media::AudioOutput::Silent});
    ASSERT_TRUE(engine) << engine.error().message;
    const SharedPlayer player
        = std::make_shared<VideoPlayer>(VideoPlayer::with_engine({}, std::move(*engine)));
    auto driver = watch_page(player);
    ASSERT_TRUE(player->open(MediaSource::from_url(server.base() + "/clip.webm")));
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // Frames are pumped while waiting, for at most 10 s, for the player to report a duration.
    while (!player->state().playback.duration_ms && std::chrono::steady_clock::now() < deadline) {
        scene::Scene scene;
        ASSERT_TRUE(driver->frame(scene).has_value());
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(player->state().playback.duration_ms);
    const std::int64_t duration = *player->state().playback.duration_ms;
    EXPECT_NEAR(static_cast<double>(duration), 3000.0, 100.0);

    const Rect bar = player->seek_bar_rect();
    // A quarter of the bar's width, at its vertical middle. For a 3000 ms clip the press should
    // land near 750 ms, within 20 ms.
    const Point quarter {bar.x0 + bar.width() / 4.0, (bar.y0 + bar.y1) / 2.0};
    driver->dispatch(input::PointerMove {quarter});
    driver->dispatch(input::PointerPress {input::PointerButton::Primary, quarter});
    EXPECT_NEAR(static_cast<double>(player->state().playback.position_ms), duration / 4.0, 20.0);
    // Dragging along the bar follows the pointer; past its end lands at the end.
    driver->dispatch(input::PointerMove {{bar.x1 + 50.0, quarter.y}});
    EXPECT_EQ(player->state().playback.position_ms, duration);
    driver->dispatch(input::PointerRelease {input::PointerButton::Primary, {bar.x1 + 50.0, quarter.y}});
    EXPECT_FALSE(player->state().playback.playing); // seeking does not start playback
}

} // namespace
