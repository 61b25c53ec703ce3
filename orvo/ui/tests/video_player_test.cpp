#include "orvo/ui/launch/frame_driver.hpp"
#include "orvo/ui/launch/shot_frame.hpp"
#include "orvo/ui/widget/video_player.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <thread>

namespace {

using namespace orvo_ui;
using namespace std::chrono_literals;
using orvo::media::MediaEngine;
using orvo::media::MediaSource;
using orvo::media::SettingChange;
using widget::PlayerSetting;
using widget::SponsorMark;
using widget::VideoPlayer;
using widget::VideoPlayerState;

// A video player filling a 640 x 360 view over the synthesized engine.
struct PlayerFixture : ::testing::Test {
    void start(VideoPlayerState initial = {})
    {
        auto engine = MediaEngine::create_synthesized();
        ASSERT_TRUE(engine) << engine.error().message;
        driver = std::make_unique<launch::FrameDriver>(
            std::make_unique<VideoPlayer>(VideoPlayer::with_engine(std::move(initial), std::move(*engine))),
            theme::Theme::dark(), 1.0);
        driver->set_viewport(640, 360);
        player = static_cast<VideoPlayer*>(&driver->root());
        frame();
    }
    void open() { ASSERT_TRUE(player->open(MediaSource::from_url("https://demo.invalid/clip.mp4"))); }
    void frame()
    {
        scene::Scene scene;
        ASSERT_TRUE(driver->frame(scene).has_value());
    }
    // Runs frames until `done` holds, for at most five seconds.
    bool frames_until(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (std::chrono::steady_clock::now() < deadline) {
            frame();
            if (done()) {
                return true;
            }
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }
    void click(Point p)
    {
        driver->dispatch(input::PointerMove {p});
        driver->dispatch(input::PointerPress {input::PointerButton::Primary, p});
        driver->dispatch(input::PointerRelease {input::PointerButton::Primary, p});
    }
    void key(input::Key key, bool repeat = false)
    {
        driver->dispatch(input::KeyPress {std::move(key), {}, repeat});
    }
    bool playing() const { return player->state().playback.playing; }

    std::unique_ptr<launch::FrameDriver> driver;
    VideoPlayer* player = nullptr;
};

TEST_F(PlayerFixture, PointerAndKeysPlayAndPause)
{
    start();
    open();
    EXPECT_FALSE(playing());
    click({320, 150}); // the picture
    EXPECT_TRUE(playing());
    EXPECT_EQ(driver->focused(), player);
    ASSERT_TRUE(frames_until([&] { return player->state().frame_width == 640; }));
    EXPECT_EQ(player->state().frame_height, 360);
    EXPECT_TRUE(player->needs_animation_frame());

    click(player->play_button_rect().center());
    EXPECT_FALSE(playing());
    key(input::Key::named(input::NamedKey::Space));
    EXPECT_TRUE(playing());
    key(input::Key::character("k"));
    EXPECT_FALSE(playing());
    key(input::Key::named(input::NamedKey::Space), true); // a held key does not toggle again and again
    EXPECT_FALSE(playing());

    // Without focus, keys are left to others.
    driver->focus(nullptr);
    EXPECT_FALSE(player->has_focus());
    key(input::Key::named(input::NamedKey::Space));
    EXPECT_FALSE(playing());
}

TEST_F(PlayerFixture, ArrowKeysSeekAndStopAtTheStart)
{
    start();
    open();
    driver->focus(player);
    // Until the stream is ready it is not known to seek: the keys leave it alone.
    key(input::Key::named(input::NamedKey::ArrowRight));
    EXPECT_EQ(player->state().playback.position_ms, 0);
    ASSERT_TRUE(frames_until([&] { return player->state().playback.can_seek; }));
    key(input::Key::named(input::NamedKey::ArrowRight));
    EXPECT_EQ(player->state().playback.position_ms, 5000);
    key(input::Key::named(input::NamedKey::ArrowRight), true);
    EXPECT_EQ(player->state().playback.position_ms, 10000);
    player->seek_to_ms(2000);
    key(input::Key::named(input::NamedKey::ArrowLeft));
    EXPECT_EQ(player->state().playback.position_ms, 0);
    // The synthesized stream has no duration, so a press on the bar has nothing to map
    // to: it neither seeks nor toggles playback.
    click(player->seek_bar_rect().center());
    EXPECT_EQ(player->state().playback.position_ms, 0);
    EXPECT_FALSE(playing());
}

TEST_F(PlayerFixture, ControlsHideWhilePlayingAndShowOnMovementOrPause)
{
    VideoPlayerState initial;
    initial.controls_hide_delay = 0ms;
    start(initial);
    open();
    player->play();
    frame();
    EXPECT_FALSE(player->state().controls_visible);
    driver->dispatch(input::PointerMove {{100, 100}});
    EXPECT_TRUE(player->state().controls_visible);
    frame();
    EXPECT_FALSE(player->state().controls_visible);
    player->pause();
    EXPECT_TRUE(player->state().controls_visible);
    frame();
    EXPECT_TRUE(player->state().controls_visible); // paused, they stay

    // With the usual delay they stay for a while and the player asks to be woken.
    VideoPlayerState usual;
    start(usual);
    open();
    player->play();
    // Once connected: the waiting ring's steps are deadlines of their own.
    ASSERT_TRUE(frames_until([&] { return !player->ring_turning(); }));
    player->reveal_controls();
    frame();
    EXPECT_TRUE(player->state().controls_visible);
    const auto wake = player->next_wake_deadline();
    ASSERT_TRUE(wake);
    EXPECT_GT(*wake, std::chrono::steady_clock::now() + 2s);
}

// Waiting for the next stream, nothing of the last one shows: no picture, no time, only
// that it connects; the next stream's picture comes as usual.
TEST_F(PlayerFixture, AwaitingTheNextStreamDropsThePictureAndTimeAtOnce)
{
    start();
    open();
    player->play();
    ASSERT_TRUE(
        frames_until([&] { return player->state().frame_width > 0 && player->state().playback.can_seek; }));
    player->seek_to_ms(1000);
    ASSERT_TRUE(frames_until([&] { return player->state().playback.position_ms >= 1000; }));

    player->await_stream();
    EXPECT_EQ(player->state().frame_width, 0);
    EXPECT_FALSE(player->state().playback.has_source);
    EXPECT_EQ(player->state().playback.position_ms, 0);
    EXPECT_FALSE(player->state().playback.duration_ms);
    EXPECT_TRUE(player->state().redraw);
    EXPECT_TRUE(player->accessibility()->busy) << "it says that it connects";
    EXPECT_FALSE(player->failure());
    frame();
    EXPECT_EQ(player->state().frame_width, 0) << "a picture of the last stream came back";

    open();
    player->play();
    EXPECT_TRUE(frames_until([&] { return player->state().frame_width > 0; }));
    EXPECT_FALSE(player->accessibility()->busy);
}

// The waiting ring moves at its own pace and alone: the loop sleeps until its next step, and
// a step redraws the ring's square rather than the window.
TEST_F(PlayerFixture, WaitingRingStepsByDeadlineAndRedrawsOnlyItsSquare)
{
    start();
    player->await_stream();
    frame();
    EXPECT_FALSE(driver->last_damage()) << "what changed the whole surface draws it whole";
    EXPECT_FALSE(driver->wants_animation_frame()) << "the ring asks for no frame at every refresh";
    const auto step = driver->next_wake_deadline();
    ASSERT_TRUE(step);
    EXPECT_LE(*step, std::chrono::steady_clock::now() + 50ms);

    std::this_thread::sleep_until(*step + 1ms);
    scene::Scene scene;
    ASSERT_TRUE(driver->frame(scene).value_or(false)) << "the ring moved";
    const auto damage = driver->last_damage();
    ASSERT_TRUE(damage);
    EXPECT_LT(damage->width() * damage->height(), 640.0 * 360.0 / 20);
    EXPECT_TRUE(damage->x0 < 320 && 320 < damage->x1 && damage->y0 < 168 && 168 < damage->y1)
        << "the ring's middle";
    // Nothing moved since: no drawing at all.
    ASSERT_TRUE(driver->frame(scene).has_value());
    EXPECT_FALSE(driver->frame(scene).value_or(true));

    // Once the stream plays there is no ring and frames come with its pictures.
    open();
    player->play();
    EXPECT_TRUE(frames_until([&] { return player->state().frame_width > 0; }));
    EXPECT_FALSE(player->ring_turning());
    EXPECT_TRUE(driver->wants_animation_frame());
}

TEST_F(PlayerFixture, SponsorMarksAreClampedAndBrokenOnesDropped)
{
    start();
    const color::Color red {1, 0, 0, 1};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        SponsorMark given;
        std::optional<std::pair<float, float>> kept;
    };
    const Case cases[] = {
        {{0.1f, 0.2f, red}, std::pair {0.1f, 0.2f}},
        {{-0.5f, 0.3f, red}, std::pair {0.0f, 0.3f}},
        {{0.8f, 1.7f, red}, std::pair {0.8f, 1.0f}},
        {{-2.0f, 3.0f, red}, std::pair {0.0f, 1.0f}},
        {{nan, 0.5f, red}, std::nullopt},
        {{0.2f, nan, red}, std::nullopt},
        {{0.2f, inf, red}, std::nullopt},
        {{-inf, 0.2f, red}, std::nullopt},
        {{0.5f, 0.5f, red}, std::nullopt},
        {{0.7f, 0.3f, red}, std::nullopt},
        {{1.2f, 1.5f, red}, std::nullopt}, // both past the end: nothing left to show
        {{-0.4f, -0.1f, red}, std::nullopt},
    };
    for (const Case& c : cases) {
        player->set_sponsor_marks({c.given});
        if (c.kept) {
            ASSERT_EQ(player->sponsor_marks().size(), 1u) << c.given.start << " " << c.given.end;
            EXPECT_EQ(player->sponsor_marks()[0].start, c.kept->first);
            EXPECT_EQ(player->sponsor_marks()[0].end, c.kept->second);
        } else {
            EXPECT_TRUE(player->sponsor_marks().empty()) << c.given.start << " " << c.given.end;
        }
    }

    // Drawing a list with a broken mark among good ones keeps the good ones in order.
    player->set_sponsor_marks({{0.6f, 0.7f, red}, {nan, nan, red}, {0.1f, 0.2f, red}});
    ASSERT_EQ(player->sponsor_marks().size(), 2u);
    EXPECT_EQ(player->sponsor_marks()[0].start, 0.6f);
    player->mark_drawn();
    player->set_sponsor_marks({{0.6f, 0.7f, red}, {0.1f, 0.2f, red}});
    EXPECT_FALSE(player->needs_redraw()); // the same marks change nothing
}

TEST_F(PlayerFixture, SettingsMenuPutsTheChoiceInTheQueue)
{
    start();
    player->set_setting(
        PlayerSetting {"resolution", "Resolution", {"1080p", "720p", "480p", "auto"}, 1, 9, 1});
    EXPECT_FALSE(player->menu_option_rect(0, 0)); // closed
    click(player->settings_button_rect().center());
    ASSERT_TRUE(player->settings_open());
    const auto option = player->menu_option_rect(0, 2);
    ASSERT_TRUE(option);
    EXPECT_LE(option->y1, player->settings_button_rect().y0);
    click(option->center());
    EXPECT_FALSE(player->settings_open());
    EXPECT_EQ(player->take_setting_changes(), (std::vector<SettingChange> {{"resolution", 2}}));
    EXPECT_EQ(player->settings()[0].selected, 2u);
    EXPECT_FALSE(playing()); // the click chose an option and did not reach the picture

    // Choosing the option already chosen queues nothing; Escape closes the menu.
    click(player->settings_button_rect().center());
    click(player->menu_option_rect(0, 2)->center());
    EXPECT_TRUE(player->take_setting_changes().empty());
    click(player->settings_button_rect().center());
    driver->focus(player);
    key(input::Key::named(input::NamedKey::Escape));
    EXPECT_FALSE(player->settings_open());
}

TEST_F(PlayerFixture, ControlsAsAccessibilityPartsActAsTheirClicksAndKeys)
{
    start();
    const auto part_names = [&] {
        std::vector<std::string> names;
        for (const auto& part : player->accessibility_parts()) {
            names.push_back(part.name.value_or("") + (part.disabled ? " (off)" : ""));
        }
        return names;
    };
    const widget::Action click {widget::AccessAction::Click};
    // Before a stream can seek, and without settings, those controls say they are off.
    EXPECT_EQ(part_names(),
        (std::vector<std::string> {
            "Play", "Back 5 seconds (off)", "Forward 5 seconds (off)", "Playback settings (off)", "0:00"}));
    EXPECT_FALSE(player->perform_part_action(1, click));
    open();
    EXPECT_TRUE(player->perform_part_action(0, click));
    EXPECT_TRUE(playing());
    EXPECT_EQ(part_names().front(), "Pause");
    ASSERT_TRUE(frames_until([&] { return player->state().playback.can_seek; }));
    player->pause();
    player->seek_to_ms(0);
    EXPECT_TRUE(player->perform_part_action(2, click));
    EXPECT_EQ(player->state().playback.position_ms, 5000);
    EXPECT_TRUE(player->perform_part_action(1, click));
    EXPECT_EQ(player->state().playback.position_ms, 0);
    player->set_setting(PlayerSetting {"resolution", "Resolution", {"1080p", "720p"}, 0, 9, 0});
    EXPECT_TRUE(player->perform_part_action(3, click));
    EXPECT_TRUE(player->settings_open());
    // The position is read, not acted on; a toggle is no click.
    EXPECT_FALSE(player->perform_part_action(4, click));
    EXPECT_FALSE(player->perform_part_action(0, widget::Action {widget::AccessAction::Toggle}));
}

TEST_F(PlayerFixture, ToggleStateIsUnsetUntilAChange)
{
    start();
    player->mark_drawn();
    player->set_toggle_state(false);
    EXPECT_EQ(player->toggle_state(), std::nullopt);
    EXPECT_FALSE(player->needs_redraw());
    player->set_toggle_state(true);
    EXPECT_EQ(player->toggle_state(), true);
    EXPECT_TRUE(player->needs_redraw());
}

TEST(VideoPlayer, WithoutAnEngineNothingOpensAndInputIsHarmless)
{
    launch::FrameDriver driver(
        std::make_unique<VideoPlayer>(VideoPlayer::with_engine({}, std::nullopt)), theme::Theme::dark(), 1.0);
    driver.set_viewport(320, 180);
    auto& player = static_cast<VideoPlayer&>(driver.root());
    EXPECT_FALSE(player.open(MediaSource::from_url("https://demo.invalid/clip.mp4")));
    driver.dispatch(input::PointerPress {input::PointerButton::Primary, {160, 90}});
    scene::Scene scene;
    ASSERT_TRUE(driver.frame(scene).has_value());
    EXPECT_FALSE(player.state().playback.playing);
    EXPECT_FALSE(player.needs_animation_frame());
}

// A still of the controls over an empty surface, written beside the build to look at.
TEST(VideoPlayer, StillShowsTheMarksOnTheSeekBarAndTheOpenMenu)
{
    VideoPlayer player = VideoPlayer::with_engine({}, std::nullopt);
    const color::Color green {0.0f, 0.8f, 0.0f, 1.0f};
    player.set_sponsor_marks({{0.4f, 0.6f, green}, {0.9f, 1.4f, green}});
    player.set_setting(
        PlayerSetting {"resolution", "Resolution", {"1080p", "720p", "480p", "auto"}, 3, 9, 1});
    launch::ShotFrame frame(640, 360, theme::Theme::dark());
    frame.set_still(true);
    ASSERT_TRUE(frame.layout(player).has_value());
    const layout::LayoutTree unused_tree;
    widget::EventContext ctx {unused_tree, frame.text(), 1.0};
    player.handle_event(
        input::PointerPress {input::PointerButton::Primary, player.settings_button_rect().center()}, ctx, {});
    ASSERT_TRUE(player.settings_open());
    auto image = frame.draw(player);
    ASSERT_TRUE(image.has_value());
    const auto dir = std::filesystem::path(LUME_BINARY_DIR) / "shots";
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(launch::ShotFrame::write_png(*image, dir / "video_player_controls.png").has_value());

    const Rect bar = player.seek_bar_rect();
    const int y = static_cast<int>((bar.y0 + bar.y1) / 2.0);
    auto green_at = [&](double fraction) {
        const std::uint32_t rgba = image->rgba_at(static_cast<int>(bar.x0 + bar.width() * fraction), y);
        return ((rgba >> 16) & 0xff) > 150 && (rgba >> 24) < 60;
    };
    EXPECT_TRUE(green_at(0.5));
    EXPECT_TRUE(green_at(0.95)); // the mark past the end is cut at the end
    EXPECT_FALSE(green_at(0.3));
}

} // namespace
