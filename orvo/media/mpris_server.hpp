#pragma once

#include "orvo/media/media_command.hpp"
#include "orvo/media/now_playing.hpp"

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace orvo::media {

struct MprisError {
    std::string message;
};

enum class PlaybackStatus {
    Stopped, // nothing is open
    Playing,
    Paused,
};

namespace detail {
struct MprisShared;
}

// Media controls on the session bus: the MPRIS interfaces
// org.mpris.MediaPlayer2 and org.mpris.MediaPlayer2.Player at
// /org/mpris/MediaPlayer2 under the name "org.mpris.MediaPlayer2.<bus name>".
// The desktop reads what is playing and its status; its Play, Pause, PlayPause,
// Stop, Seek and SetPosition calls are queued for `take_commands`, and the
// `on_command` given at start is called (on the bus thread) after each one, so
// that an idle UI can wake to run them. Next and Previous do nothing (there is no
// track list); OpenUri is refused. With a desktop entry, the root interface names it
// (DesktopEntry) and offers Raise (CanRaise), queued as a command like the others:
// an application with a desktop entry has a window to bring forward.
//
// The bus connection lives on the server's own thread. Every member is
// thread-safe; the player calls them from the UI thread.
class MprisServer {
public:
    // Connects to the session bus, claims the name and starts the thread. Fails
    // when there is no session bus or the name is taken or malformed.
    // `desktop_entry`: the application's desktop entry without ".desktop"; empty for none.
    [[nodiscard]] static std::expected<std::unique_ptr<MprisServer>, MprisError> start(
        std::string_view bus_name, std::string_view identity, std::function<void()> on_command = {},
        std::string_view desktop_entry = {});

    // Releases the name and ends the thread; waits only for the bus to take
    // what is already queued.
    ~MprisServer();
    MprisServer(const MprisServer&) = delete;
    MprisServer& operator=(const MprisServer&) = delete;

    // The claimed name, "org.mpris.MediaPlayer2.<bus name>".
    [[nodiscard]] const std::string& bus_name() const { return bus_name_; }

    // Changes of these are announced to the desktop; the position is only read
    // when asked for, as MPRIS expects. `can_seek` is what CanSeek says (false at start).
    void set_now_playing(const NowPlaying& now_playing);
    void set_playback(PlaybackStatus status, std::int64_t position_us, std::optional<std::int64_t> length_us,
        bool can_seek);

    // Tells the desktop that the position jumped (the Seeked signal), to `position_us`.
    void announce_seeked(std::int64_t position_us);

    // The commands received since the last call, oldest first.
    [[nodiscard]] std::vector<MediaCommand> take_commands();

private:
    MprisServer(std::string bus_name, std::shared_ptr<detail::MprisShared> shared);

    std::string bus_name_;
    std::shared_ptr<detail::MprisShared> shared_;
    std::thread thread_;
};

} // namespace orvo::media
