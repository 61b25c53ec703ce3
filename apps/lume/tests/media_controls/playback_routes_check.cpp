// Runs under `dbus-run-session`: the application's media controls on a private session bus,
// called as the desktop calls them, beside the window's own ways to the same commands.

#include "actions/encode.hpp"
#include "actions/lume_operation.hpp"
#include "app_test_support.hpp"
#include "orvo/ui/widget/video_player.hpp"
#include "widgets/intent_queue.hpp"

#include <gtest/gtest.h>
#include <systemd/sd-bus.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using actions::LumeOperation;
using model::Screen;
using widgets::UiIntent;

constexpr const char* kName = "org.mpris.MediaPlayer2.orvo-lume";
constexpr const char* kVideo = "vid_teapot";

using BusPtr = std::unique_ptr<sd_bus, decltype(&sd_bus_flush_close_unref)>;

BusPtr open_bus()
{
    sd_bus* raw = nullptr;
    EXPECT_GE(sd_bus_open_user(&raw), 0);
    return BusPtr(raw, &sd_bus_flush_close_unref);
}

bool name_has_owner(sd_bus* bus)
{
    sd_bus_error error {};
    sd_bus_message* reply = nullptr;
    int owned = 0;
    if (sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "NameHasOwner", &error, &reply, "s", kName)
        >= 0) {
        sd_bus_message_read(reply, "b", &owned);
    }
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
    return owned != 0;
}

// A method of the player interface, as the desktop calls it; answers whether the call was taken.
bool call(sd_bus* bus, const char* method, std::optional<std::int64_t> value = std::nullopt,
    const char* track = nullptr)
{
    sd_bus_error error {};
    sd_bus_message* reply = nullptr;
    int result = 0;
    const char* path = "/org/mpris/MediaPlayer2";
    const char* interface = "org.mpris.MediaPlayer2.Player";
    if (track != nullptr) {
        result = sd_bus_call_method(bus, kName, path, interface, method, &error, &reply, "ox", track, *value);
    } else if (value) {
        result = sd_bus_call_method(bus, kName, path, interface, method, &error, &reply, "x", *value);
    } else {
        result = sd_bus_call_method(bus, kName, path, interface, method, &error, &reply, "");
    }
    EXPECT_GE(result, 0) << method << ": " << (error.message != nullptr ? error.message : "");
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
    return result >= 0;
}

std::string playback_status(sd_bus* bus)
{
    char* text = nullptr;
    sd_bus_error error {};
    std::string status;
    if (sd_bus_get_property_string(bus, kName, "/org/mpris/MediaPlayer2", "org.mpris.MediaPlayer2.Player",
            "PlaybackStatus", &error, &text)
        >= 0) {
        status = text;
    }
    std::free(text);
    sd_bus_error_free(&error);
    return status;
}

std::string current_track()
{
    char* path = nullptr;
    EXPECT_GE(sd_bus_path_encode("/org/orvo/media/track", kVideo, &path), 0);
    std::string text(path);
    std::free(path);
    return text;
}

// What a playback command can change.
struct PlaybackState {
    Screen screen;
    bool library_playing = false;
    bool player_playing = false;
    // Only compared for commands that leave the player paused (a playing position moves on).
    std::optional<std::int64_t> player_position_ms;
    std::optional<double> library_position;
    std::vector<std::string> notices;
    std::vector<std::string> history;

    friend bool operator==(const PlaybackState&, const PlaybackState&) = default;
};

void PrintTo(const PlaybackState& s, std::ostream* out)
{
    *out << "screen " << static_cast<int>(s.screen.kind) << ":" << s.screen.text << ", playing "
         << s.library_playing << "/" << s.player_playing << ", position " << s.player_position_ms.value_or(-1)
         << " ms/" << s.library_position.value_or(-1) << " s, notices " << s.notices.size() << ", history "
         << s.history.size();
}

// The live application on the Watch screen of a video whose stream plays on a synthesized
// engine, its media controls claimed on the private bus; set up as `start` says.
class PlaybackBed {
public:
    enum class Start : std::uint8_t { Playing, PausedAt60, LeftForHome };

    explicit PlaybackBed(Start start)
        : player_(std::make_shared<orvo_ui::widget::VideoPlayer>(
            orvo_ui::widget::VideoPlayer::with_engine({}, synthesized())))
        , harness_(1280, 800, [&](app::LumeApp& app) {
            app.start_services();
            app.with_library(sample::catalogue());
            app.with_player(player_);
            app.with_screen(Screen::watch(kVideo));
        })
    {
        // The previous bed's application let the name go as it ended; the bus may take a
        // moment to see it.
        wait_until([&] { return !name_has_owner(bus_.get()); });
        harness_.route_controls();
        harness_.frame();
        harness_.worker().send(api::FetchReply::Stream {kVideo, "https://media.invalid/v.mp4", "720p", true});
        harness_.frame();
        // Segments are skipped, and seeks taken, only once the engine knows the stream can seek:
        // every route starts from there.
        for (int i = 0; i < 1000 && !player_->state().playback.can_seek; ++i) {
            std::this_thread::sleep_for(10ms);
            harness_.frame();
        }
        EXPECT_TRUE(player_->state().playback.can_seek) << "the synthesized stream never became seekable";
        settle();
        EXPECT_TRUE(name_has_owner(bus_.get())) << "the application did not claim its media controls";
        if (start == Start::PausedAt60) {
            app().pause_playback();
            app().seek_playback(60.0);
            settle();
        } else if (start == Start::LeftForHome) {
            app().show_screen(Screen::home());
            settle();
        }
        static_cast<void>(harness_.worker().take_requests());
    }

    app::LumeApp& app() { return harness_.app(); }
    sd_bus* bus() { return bus_.get(); }

    void by_intent(UiIntent intent)
    {
        widgets::push_intent(app().intents(), std::move(intent));
        harness_.dispatch(orvo_ui::input::PointerMove {orvo_ui::Point {5.0, 5.0}});
        settle();
    }
    void by_operation(const LumeOperation& operation)
    {
        const auto answer = app().execute_operation(
            actions::effect_class(operation), {"lume.operation", operation.serialize_value()});
        EXPECT_TRUE(answer.stop);
        EXPECT_FALSE(answer.result);
        settle();
    }
    // As the palette and the desktop's search invoke the tree's action.
    void by_tree(std::string resource, std::string action)
    {
        harness_.driver().invoke({"test.tree", std::move(resource), std::move(action), "{}"});
        settle();
    }
    // The call returns once the command is queued: the next frame carries it out.
    void by_media_controls(const std::function<void(sd_bus*)>& send)
    {
        send(bus_.get());
        settle();
    }

    PlaybackState state(bool with_position)
    {
        const auto& library = app().library();
        PlaybackState s {app().screen(), library.playing, player_->state().playback.playing, std::nullopt,
            std::nullopt, library.notices, library.history.items()};
        if (with_position) {
            s.player_position_ms = player_->state().playback.position_ms;
            s.library_position = library.position;
        }
        return s;
    }

private:
    static std::optional<orvo::media::MediaEngine> synthesized()
    {
        auto engine = orvo::media::MediaEngine::create_synthesized();
        EXPECT_TRUE(engine.has_value()) << engine.error().message;
        return engine ? std::optional(std::move(*engine)) : std::nullopt;
    }
    static void wait_until(const std::function<bool()>& done)
    {
        for (int i = 0; i < 200 && !done(); ++i) {
            std::this_thread::sleep_for(10ms);
        }
    }
    void settle()
    {
        for (int i = 0; i < 3; ++i) {
            harness_.frame();
        }
    }

    BusPtr bus_ = open_bus();
    widgets::SharedPlayer player_;
    app_test::AppHarness harness_;
};

using Start = PlaybackBed::Start;
using Route = std::function<void(PlaybackBed&)>;

// Each playback command leaves the same state by each of its routes: the widget's intent, the
// operation, the tree's action (palette, desktop search) and the desktop's media controls.
TEST(PlaybackCommands, EveryRouteLeavesTheSameState)
{
    ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr) << "run this under dbus-run-session";
    const std::string track = current_track();
    struct Case {
        std::string name;
        Start start;
        std::vector<std::pair<std::string, Route>> routes;
        bool with_position;
        std::function<void(const PlaybackState&)> expect;
    };
    const auto intent = [](UiIntent i) { return [i](PlaybackBed& bed) { bed.by_intent(i); }; };
    const auto operation = [](LumeOperation o) { return [o](PlaybackBed& bed) { bed.by_operation(o); }; };
    const auto tree = [](std::string action) {
        return [action](PlaybackBed& bed) { bed.by_tree(std::string("lume.current:") + kVideo, action); };
    };
    const auto media = [](const char* method, std::optional<std::int64_t> value = std::nullopt,
                           std::string track = {}) {
        return [=](PlaybackBed& bed) {
            bed.by_media_controls(
                [&](sd_bus* bus) { call(bus, method, value, track.empty() ? nullptr : track.c_str()); });
        };
    };
    const std::int64_t seek_to_ms = 121'000; // inside the video's interaction reminder (120–134 s)
    const std::vector<Case> cases {
        {"play or pause while playing", Start::Playing,
            {{"intent", intent(UiIntent {UiIntent::PlayPause {}})},
                {"operation", operation(LumeOperation::TogglePlayback {})}, {"tree", tree("play-pause")},
                {"media PlayPause", media("PlayPause")}, {"media Pause", media("Pause")}},
            // Where a playing stream stops depends on the moment the pause lands.
            false,
            [](const PlaybackState& s) {
                EXPECT_FALSE(s.player_playing);
                EXPECT_FALSE(s.library_playing);
            }},
        {"play or pause while paused", Start::PausedAt60,
            {{"intent", intent(UiIntent {UiIntent::PlayPause {}})},
                {"operation", operation(LumeOperation::TogglePlayback {})}, {"tree", tree("play-pause")},
                {"media PlayPause", media("PlayPause")}, {"media Play", media("Play")}},
            false,
            [](const PlaybackState& s) {
                EXPECT_TRUE(s.player_playing);
                EXPECT_TRUE(s.library_playing);
            }},
        {"seek", Start::PausedAt60,
            {{"intent", intent(UiIntent {UiIntent::Seek {121.0 / 1500.0}})},
                {"media Seek", media("Seek", (seek_to_ms - 60'000) * 1000)},
                {"media SetPosition", media("SetPosition", seek_to_ms * 1000, track)}},
            true,
            [](const PlaybackState& s) {
                EXPECT_FALSE(s.player_playing);
                // The reminder is shown, not skipped, unless the settings say otherwise: either
                // way every route agrees, and the position is the one asked for or the end of
                // the skipped segment.
                ASSERT_TRUE(s.library_position);
                EXPECT_TRUE(std::abs(*s.library_position - 121.0) < 0.01
                    || std::abs(*s.library_position - 134.0) < 0.01)
                    << *s.library_position;
            }},
        // Off the Watch screen the player holds the left video's stream, paused: no route may
        // start it again where nobody sees it.
        {"play off the Watch screen", Start::LeftForHome,
            {{"intent", intent(UiIntent {UiIntent::PlayPause {}})},
                {"operation", operation(LumeOperation::TogglePlayback {})},
                {"media PlayPause", media("PlayPause")}, {"media Play", media("Play")},
                {"media Seek", media("Seek", 30'000'000)}},
            false,
            [](const PlaybackState& s) {
                EXPECT_EQ(s.screen, Screen::home());
                EXPECT_FALSE(s.player_playing);
            }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<PlaybackState> first;
        for (const auto& [route_name, route] : c.routes) {
            SCOPED_TRACE(route_name);
            PlaybackBed bed(c.start);
            // Where the player stood when the screen was left depends on the moment: within a
            // bed the command must not move it.
            const auto before = bed.state(true);
            route(bed);
            if (c.start == Start::LeftForHome) {
                EXPECT_EQ(bed.state(true), before);
            }
            const auto after = bed.state(c.with_position);
            c.expect(after);
            if (!first) {
                first = after;
            }
            EXPECT_EQ(after, *first);
        }
    }
}

// Stop, which only the media controls offer, pauses at the start: the window then shows what a
// seek to the start of the paused video shows (the intro skipped, as there), and the desktop
// reads Stopped until the next play.
TEST(PlaybackCommands, StopFromTheMediaControlsPausesAtTheStart)
{
    ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr) << "run this under dbus-run-session";
    std::optional<PlaybackState> seeked_to_start;
    {
        PlaybackBed bed(Start::PausedAt60);
        bed.by_intent(UiIntent {UiIntent::Seek {0.0}});
        seeked_to_start = bed.state(true);
    }
    PlaybackBed bed(Start::PausedAt60);
    bed.by_media_controls([](sd_bus* bus) { call(bus, "Play"); });
    EXPECT_EQ(playback_status(bed.bus()), "Playing");
    bed.by_media_controls([](sd_bus* bus) { call(bus, "Stop"); });
    const auto stopped = bed.state(true);
    EXPECT_FALSE(stopped.player_playing);
    EXPECT_FALSE(stopped.library_playing);
    EXPECT_EQ(stopped, *seeked_to_start);
    EXPECT_LT(*stopped.library_position, 60.0);
    EXPECT_EQ(playback_status(bed.bus()), "Stopped");
    bed.by_intent(UiIntent {UiIntent::PlayPause {}});
    EXPECT_TRUE(bed.state(false).library_playing);
    EXPECT_EQ(playback_status(bed.bus()), "Playing");
}

} // namespace
