/*
 * Publishes the player's state to the desktop over the session bus with sd-bus, and collects the
 * desktop's control calls for the UI. One `MprisShared` object is shared by the server (UI thread)
 * and the bus thread. The setters store new values under its mutex, raise change flags and wake
 * the bus thread through the eventfd. The bus thread alternates between processing bus traffic
 * and, once idle, announcing the flagged changes before it waits again. Incoming method calls go
 * into a bounded command queue that `take_commands` drains. `start` builds everything before
 * spawning the thread, and the destructor sets `stopping`, wakes the thread and joins it.
 */
#include "orvo/media/mpris_server.hpp"

#include "orvo/base/utf8.hpp"
#include "orvo/media/logger.hpp"
#include "orvo/media/sd_bus_handles.hpp"
#include "orvo/runtime/named_thread.hpp"
#include "orvo/runtime/unique_fd.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <sys/eventfd.h>
#include <unistd.h>

namespace orvo::media {

namespace detail {

// State shared by the server object (UI thread) and the bus thread. The fields
// below the mutex are guarded by it; `identity`, `wake` and
// `on_command` are fixed at start.
struct MprisShared {
    // Read by the getters without the mutex, which is sound only because `start` sets it before
    // the bus thread exists.
    std::string identity;
    std::string desktop_entry; // empty: none, and no Raise
    runtime::UniqueFd wake; // written to wake the bus thread
    // Called on the bus thread after every queued command, even one dropped because the queue was
    // full.
    std::function<void()> on_command;

    std::mutex mutex;
    // Set only by the destructor; `run` checks it at the top of every pass of its loop.
    bool stopping = false;
    NowPlaying now_playing;
    PlaybackStatus status = PlaybackStatus::Stopped;
    // Has no change flag: Position is not announced, only read when a client asks.
    std::int64_t position_us = 0;
    // nullopt means unknown: `mpris:length` is then left out and SetPosition has no upper bound.
    std::optional<std::int64_t> length_us;
    bool can_seek = false;
    // Raised by the setters and cleared by `announce_changes` with `std::exchange`, so each change
    // is announced once per wake.
    bool metadata_changed = false;
    bool status_changed = false;
    bool can_seek_changed = false;
    // Holds only the latest value: two `announce_seeked` calls before the bus thread runs send one
    // signal, with the later position.
    std::optional<std::int64_t> seeked_us; // a Seeked signal to send
    // Holds at most `kMaxQueuedCommands` entries; `queue_command` silently drops later calls.
    std::deque<MediaCommand> commands;
};

} // namespace detail

namespace {

using detail::MprisShared;

constexpr const char* kObjectPath = "/org/mpris/MediaPlayer2";
constexpr const char* kRootInterface = "org.mpris.MediaPlayer2";
constexpr const char* kPlayerInterface = "org.mpris.MediaPlayer2.Player";
constexpr const char* kNoTrack = "/org/mpris/MediaPlayer2/TrackList/NoTrack";
// A track's id is this prefix plus the escaped video id, so equal video ids give equal ids.
constexpr const char* kTrackPrefix = "/org/orvo/media/track";
// Commands beyond this wait for nobody: the UI takes them every frame.
constexpr std::size_t kMaxQueuedCommands = 32;

// The userdata is `shared.get()`, registered in `start`; the bus thread's own shared_ptr keeps it
// alive while callbacks can run.
MprisShared& shared_of(void* userdata)
{
    return *static_cast<MprisShared*>(userdata);
}

void wake(const MprisShared& shared)
{
    wake_bus_thread(shared.wake.get());
}

// Stopped breaks out to the fallback, so any value outside the enum also reads "Stopped".
const char* status_text(PlaybackStatus status)
{
    switch (status) {
    case PlaybackStatus::Playing:
        return "Playing";
    case PlaybackStatus::Paused:
        return "Paused";
    case PlaybackStatus::Stopped:
        break;
    }
    return "Stopped";
}

// Appends one {sv} entry holding a single basic value.
template<typename Value> int append_entry(sd_bus_message* reply, const char* key, char type, Value value)
{
    // A one-character variant signature, such as "s" or "x", ended by NUL.
    const char signature[2] = {type, '\0'};
    // Builds a dict entry holding a key and a variant. Each step runs only after the previous one
    // succeeded, so the first negative result is returned.
    int result = sd_bus_message_open_container(reply, 'e', "sv");
    if (result >= 0) {
        result = sd_bus_message_append(reply, "s", key);
    }
    if (result >= 0) {
        result = sd_bus_message_open_container(reply, 'v', signature);
    }
    if (result >= 0) {
        result = sd_bus_message_append_basic(reply, type, value);
    }
    if (result >= 0) {
        result = sd_bus_message_close_container(reply);
    }
    if (result >= 0) {
        result = sd_bus_message_close_container(reply);
    }
    return result;
}

// The object path that names the track of `video_id` (NoTrack for none); empty
// when it cannot be made.
std::string track_path(const std::string& video_id)
{
    if (video_id.empty()) {
        return kNoTrack;
    }
    char* path = nullptr;
    // sd-bus escapes characters that are not allowed in a path element, e.g. "abc-1" becomes
    // ".../track/abc_2d1". The buffer it allocates is freed below.
    if (sd_bus_path_encode(kTrackPrefix, video_id.c_str(), &path) < 0 || path == nullptr) {
        // An empty path makes `append_metadata` fail with -EINVAL rather than send an invalid
        // object path.
        return {};
    }
    std::string text(path);
    std::free(path);
    return text;
}

int append_metadata(sd_bus_message* reply, const NowPlaying& now, std::optional<std::int64_t> length_us)
{
    int result = sd_bus_message_open_container(reply, 'a', "{sv}");
    if (result < 0) {
        return result;
    }
    // With no video only the NoTrack id is sent; title, artist, art and length are left out.
    if (now.video_id.empty()) {
        result = append_entry(reply, "mpris:trackid", 'o', kNoTrack);
    } else {
        const std::string path = track_path(now.video_id);
        result = path.empty() ? -EINVAL : append_entry(reply, "mpris:trackid", 'o', path.c_str());
        if (result >= 0) {
            result = append_entry(reply, "xesam:title", 's', now.title.c_str());
        }
        if (result >= 0) {
            // xesam:artist is an array of strings, which `append_entry` cannot build, so the entry
            // is built here with one element.
            result = sd_bus_message_open_container(reply, 'e', "sv");
        }
        if (result >= 0) {
            result = sd_bus_message_append(reply, "sv", "xesam:artist", "as", 1, now.channel_name.c_str());
        }
        if (result >= 0) {
            result = sd_bus_message_close_container(reply);
        }
        // artUrl and length are optional entries, sent only when known.
        if (result >= 0 && !now.thumbnail_url.empty()) {
            result = append_entry(reply, "mpris:artUrl", 's', now.thumbnail_url.c_str());
        }
        if (result >= 0 && length_us) {
            const std::int64_t length = *length_us;
            result = append_entry(reply, "mpris:length", 'x', &length);
        }
    }
    if (result >= 0) {
        result = sd_bus_message_close_container(reply);
    }
    return result;
}

// Property getters and method handlers run on the bus thread, called from C;
// nothing may escape them.
int get_identity(
    sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* userdata, sd_bus_error*)
{
    return sd_bus_message_append(reply, "s", shared_of(userdata).identity.c_str());
}

int get_desktop_entry(
    sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* userdata, sd_bus_error*)
{
    return sd_bus_message_append(reply, "s", shared_of(userdata).desktop_entry.c_str());
}

int get_can_raise(
    sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* userdata, sd_bus_error*)
{
    // True exactly when `method_raise` would queue a command, so the two stay consistent.
    return sd_bus_message_append(reply, "b", shared_of(userdata).desktop_entry.empty() ? 0 : 1);
}

int get_false(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*, sd_bus_error*)
{
    return sd_bus_message_append(reply, "b", 0);
}

int get_true(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*, sd_bus_error*)
{
    return sd_bus_message_append(reply, "b", 1);
}

int get_one(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*, sd_bus_error*)
{
    return sd_bus_message_append(reply, "d", 1.0);
}

int get_empty_list(
    sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*, sd_bus_error*)
{
    // The 0 is the element count, giving an empty string array.
    return sd_bus_message_append(reply, "as", 0);
}

int get_status(
    sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* userdata, sd_bus_error*)
{
    MprisShared& shared = shared_of(userdata);
    std::lock_guard lock(shared.mutex);
    return sd_bus_message_append(reply, "s", status_text(shared.status));
}

int get_can_seek(
    sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* userdata, sd_bus_error*)
{
    MprisShared& shared = shared_of(userdata);
    std::lock_guard lock(shared.mutex);
    const int value = shared.can_seek ? 1 : 0;
    return sd_bus_message_append(reply, "b", value);
}

int get_position(
    sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* userdata, sd_bus_error*)
{
    MprisShared& shared = shared_of(userdata);
    std::lock_guard lock(shared.mutex);
    return sd_bus_message_append(reply, "x", shared.position_us);
}

int get_metadata(
    sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* userdata, sd_bus_error*)
{
    MprisShared& shared = shared_of(userdata);
    // `track_path` builds a std::string that may throw; the catch turns that into -ENOMEM so
    // nothing unwinds into C.
    try {
        std::lock_guard lock(shared.mutex);
        return append_metadata(reply, shared.now_playing, shared.length_us);
    } catch (const std::exception&) {
        return -ENOMEM;
    }
}

// Replies with success even when the queue is full and the command is dropped.
int queue_command(sd_bus_message* message, void* userdata, MediaCommand command)
{
    MprisShared& shared = shared_of(userdata);
    try {
        {
            std::lock_guard lock(shared.mutex);
            if (shared.commands.size() < kMaxQueuedCommands) {
                shared.commands.push_back(command);
            }
        }
        // Called after the lock is released, so a callback that takes the mutex (through
        // `take_commands`, say) does not deadlock on the non-recursive mutex.
        if (shared.on_command) {
            shared.on_command();
        }
    } catch (const std::exception&) {
        return -ENOMEM;
    }
    return sd_bus_reply_method_return(message, "");
}

int method_play(sd_bus_message* message, void* userdata, sd_bus_error*)
{
    return queue_command(message, userdata, {MediaCommandKind::Play});
}

int method_pause(sd_bus_message* message, void* userdata, sd_bus_error*)
{
    return queue_command(message, userdata, {MediaCommandKind::Pause});
}

int method_play_pause(sd_bus_message* message, void* userdata, sd_bus_error*)
{
    return queue_command(message, userdata, {MediaCommandKind::PlayPause});
}

int method_seek(sd_bus_message* message, void* userdata, sd_bus_error*)
{
    // The offset is signed and relative to the current position, and is passed as the command's
    // second value.
    std::int64_t offset_us = 0;
    if (const int result = sd_bus_message_read(message, "x", &offset_us); result < 0) {
        return result;
    }
    return queue_command(message, userdata, {MediaCommandKind::Seek, offset_us});
}

int method_stop(sd_bus_message* message, void* userdata, sd_bus_error*)
{
    return queue_command(message, userdata, {MediaCommandKind::Stop});
}

// Without a track list there is no next or previous track: the call has no effect.
int method_no_effect(sd_bus_message* message, void*, sd_bus_error*)
{
    return sd_bus_reply_method_return(message, "");
}

// A position below zero or past the track's length, or a track id that is not the
// current track's (a stale request), is ignored.
int method_set_position(sd_bus_message* message, void* userdata, sd_bus_error*)
{
    const char* track = nullptr;
    std::int64_t position_us = 0;
    if (const int result = sd_bus_message_read(message, "ox", &track, &position_us); result < 0) {
        return result;
    }
    MprisShared& shared = shared_of(userdata);
    bool current = false;
    try {
        std::lock_guard lock(shared.mutex);
        // All conditions must hold. With a length of 180000000 us, a position of 200000000 is
        // ignored, and so is one of -1 or a track id left over from an earlier video.
        current = !shared.now_playing.video_id.empty() && track_path(shared.now_playing.video_id) == track
            && position_us >= 0 && (!shared.length_us || position_us <= *shared.length_us);
    } catch (const std::exception&) {
        return -ENOMEM;
    }
    if (!current) {
        // A rejected request still gets an empty reply, so the caller sees no error.
        return sd_bus_reply_method_return(message, "");
    }
    // The absolute position goes in the third value; the second, the seek offset, stays 0.
    return queue_command(message, userdata, {MediaCommandKind::SetPosition, 0, position_us});
}

int method_raise(sd_bus_message* message, void* userdata, sd_bus_error*)
{
    // Without a desktop entry CanRaise is false; a Raise call is answered but queues nothing.
    if (shared_of(userdata).desktop_entry.empty()) {
        return sd_bus_reply_method_return(message, "");
    }
    return queue_command(message, userdata, {MediaCommandKind::Raise});
}

int method_open_uri(sd_bus_message* message, void*, sd_bus_error* error)
{
    const char* uri = nullptr;
    // The argument is read only so that a malformed call fails with its own error before the
    // NotSupported reply.
    if (const int result = sd_bus_message_read(message, "s", &uri); result < 0) {
        return result;
    }
    return sd_bus_error_set(error, SD_BUS_ERROR_NOT_SUPPORTED, "this player opens no URIs");
}

// Every property here is CONST, so it is never announced as changed.
const sd_bus_vtable kRootVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("Identity", "s", get_identity, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("CanQuit", "b", get_false, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("CanRaise", "b", get_can_raise, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("DesktopEntry", "s", get_desktop_entry, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_METHOD("Raise", "", "", method_raise, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_PROPERTY("HasTrackList", "b", get_false, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("SupportedUriSchemes", "as", get_empty_list, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("SupportedMimeTypes", "as", get_empty_list, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_VTABLE_END,
};

// The three EMITS_CHANGE properties, PlaybackStatus, Metadata and CanSeek, match the three flags
// that `announce_changes` turns into names.
const sd_bus_vtable kPlayerVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Play", "", "", method_play, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Pause", "", "", method_pause, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("PlayPause", "", "", method_play_pause, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Next", "", "", method_no_effect, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Previous", "", "", method_no_effect, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Stop", "", "", method_stop, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Seek", "x", "", method_seek, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("SetPosition", "ox", "", method_set_position, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("OpenUri", "s", "", method_open_uri, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_SIGNAL("Seeked", "x", 0),
    SD_BUS_PROPERTY("PlaybackStatus", "s", get_status, 0, SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE),
    SD_BUS_PROPERTY("Metadata", "a{sv}", get_metadata, 0, SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE),
    // The position changes all the time; MPRIS clients read it when they need it.
    SD_BUS_PROPERTY("Position", "x", get_position, 0, 0),
    SD_BUS_PROPERTY("Rate", "d", get_one, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("MinimumRate", "d", get_one, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("MaximumRate", "d", get_one, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Volume", "d", get_one, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("CanGoNext", "b", get_false, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("CanGoPrevious", "b", get_false, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("CanPlay", "b", get_true, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("CanPause", "b", get_true, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("CanSeek", "b", get_can_seek, 0, SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE),
    SD_BUS_PROPERTY("CanControl", "b", get_true, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_VTABLE_END,
};

// sd-bus reports failures as negative errno values; the sign is flipped for `strerror`.
std::string errno_text(int negative_errno)
{
    return std::strerror(-negative_errno);
}

// What the bus thread owns.
struct BusThread {
    // Members are destroyed in reverse order, so both slots are released before the bus they
    // belong to.
    SdBusPtr bus;
    SdBusSlotPtr root_slot;
    SdBusSlotPtr player_slot;
    std::shared_ptr<MprisShared> shared;

    // Takes a snapshot of the flags under the lock and sends the signals after releasing it, so
    // bus I/O never blocks the UI thread's setters.
    void announce_changes()
    {
        bool metadata = false;
        bool status = false;
        bool can_seek = false;
        std::optional<std::int64_t> seeked_us;
        {
            std::lock_guard lock(shared->mutex);
            metadata = std::exchange(shared->metadata_changed, false);
            status = std::exchange(shared->status_changed, false);
            can_seek = std::exchange(shared->can_seek_changed, false);
            seeked_us = std::exchange(shared->seeked_us, std::nullopt);
        }
        // Seeked is sent before PropertiesChanged.
        if (seeked_us) {
            const int result
                = sd_bus_emit_signal(bus.get(), kObjectPath, kPlayerInterface, "Seeked", "x", *seeked_us);
            if (result < 0) {
                logger()->debug("media controls could not announce a seek: {}", errno_text(result));
            }
        }
        // `sd_bus_emit_properties_changed_strv` takes a null-terminated list of mutable strings.
        // Four slots hold up to three names plus the terminator, e.g. {"Metadata", "CanSeek",
        // nullptr, nullptr}.
        char metadata_name[] = "Metadata";
        char status_name[] = "PlaybackStatus";
        char can_seek_name[] = "CanSeek";
        char* names[4] = {};
        int count = 0;
        if (metadata) {
            names[count++] = metadata_name;
        }
        if (status) {
            names[count++] = status_name;
        }
        if (can_seek) {
            names[count++] = can_seek_name;
        }
        // The flags were already cleared, so a failed announcement is logged and not retried.
        if (count > 0) {
            const int result
                = sd_bus_emit_properties_changed_strv(bus.get(), kObjectPath, kPlayerInterface, names);
            if (result < 0) {
                logger()->debug("media controls could not announce a change: {}", errno_text(result));
            }
        }
    }

    // Processes the bus until stopped or the connection is lost.
    void run()
    {
        while (true) {
            {
                std::lock_guard lock(shared->mutex);
                if (shared->stopping) {
                    return;
                }
            }
            // A positive result means a message was handled and more may be waiting, so the loop
            // goes round again without waiting.
            const int processed = sd_bus_process(bus.get(), nullptr);
            if (processed < 0) {
                logger()->info("media controls lost the session bus: {}", errno_text(processed));
                return;
            }
            if (processed > 0) {
                continue;
            }
            // Changes are announced only once incoming traffic is drained, which also groups
            // several setter calls into one signal.
            announce_changes();
            // Takes both the bus and the wake descriptor, so that setters and the destructor can
            // end the wait.
            wait_for_bus(bus.get(), shared->wake.get());
        }
    }
};

} // namespace

std::expected<std::unique_ptr<MprisServer>, MprisError> MprisServer::start(std::string_view bus_name,
    std::string_view identity, std::function<void()> on_command, std::string_view desktop_entry)
{
    auto shared = std::make_shared<MprisShared>();
    shared->identity = utf8::to_lossy(identity);
    shared->desktop_entry = utf8::to_lossy(desktop_entry);
    shared->on_command = std::move(on_command);
    // Non-blocking and close-on-exec; a failure here returns before any bus work.
    shared->wake = runtime::UniqueFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!shared->wake) {
        return std::unexpected(MprisError {fmt::format("no wake-up descriptor: {}", std::strerror(errno))});
    }
    // Until the thread is spawned the worker owns the bus and slots, so any early return below
    // releases them.
    BusThread worker;
    worker.shared = shared;
    sd_bus* raw_bus = nullptr;
    // The user bus is the session bus that MPRIS clients watch.
    if (const int result = sd_bus_open_user(&raw_bus); result < 0) {
        return std::unexpected(MprisError {fmt::format("no session bus: {}", errno_text(result))});
    }
    worker.bus.reset(raw_bus);
    // Reused for the player slot once the root slot has taken ownership of it.
    sd_bus_slot* raw_slot = nullptr;
    if (const int result = sd_bus_add_object_vtable(
            worker.bus.get(), &raw_slot, kObjectPath, kRootInterface, kRootVtable, shared.get());
        result < 0) {
        return std::unexpected(
            MprisError {fmt::format("could not export the player: {}", errno_text(result))});
    }
    worker.root_slot.reset(raw_slot);
    if (const int result = sd_bus_add_object_vtable(
            worker.bus.get(), &raw_slot, kObjectPath, kPlayerInterface, kPlayerVtable, shared.get());
        result < 0) {
        return std::unexpected(
            MprisError {fmt::format("could not export the player: {}", errno_text(result))});
    }
    worker.player_slot.reset(raw_slot);
    std::string full_name = fmt::format("org.mpris.MediaPlayer2.{}", bus_name);
    // With no flags, the call fails when another connection already owns the name instead of
    // queuing for it.
    if (const int result = sd_bus_request_name(worker.bus.get(), full_name.c_str(), 0); result < 0) {
        return std::unexpected(
            MprisError {fmt::format("could not claim {}: {}", full_name, errno_text(result))});
    }
    // `new` is used because the constructor is private and `std::make_unique` cannot reach it.
    auto server = std::unique_ptr<MprisServer>(new MprisServer(std::move(full_name), shared));
    // The worker, with the bus, moves into the thread; from here on only that thread touches the
    // bus.
    auto thread = orvo::spawn_named("orvo-mpris", [worker = std::move(worker)]() mutable { worker.run(); });
    // On failure the server is destroyed: its destructor sets `stopping`, and `thread_` is not
    // joinable, so it does not join.
    if (!thread) {
        return std::unexpected(MprisError {thread.error().message});
    }
    server->thread_ = std::move(*thread);
    return server;
}

MprisServer::MprisServer(std::string bus_name, std::shared_ptr<detail::MprisShared> shared)
    : bus_name_(std::move(bus_name))
    , shared_(std::move(shared))
{ }

MprisServer::~MprisServer()
{
    {
        std::lock_guard lock(shared_->mutex);
        // Set under the lock so the bus thread sees it at its next check.
        shared_->stopping = true;
    }
    // Without this wake the thread could stay in `wait_for_bus` and `join` would block.
    wake(*shared_);
    if (thread_.joinable()) {
        thread_.join();
    }
}

void MprisServer::set_now_playing(const NowPlaying& now_playing)
{
    // The fields are made valid UTF-8 first, and the comparison below uses the converted copy, so
    // repeating the same input wakes nothing.
    NowPlaying clean {utf8::to_lossy(now_playing.video_id), utf8::to_lossy(now_playing.title),
        utf8::to_lossy(now_playing.channel_name), utf8::to_lossy(now_playing.thumbnail_url)};
    {
        std::lock_guard lock(shared_->mutex);
        if (shared_->now_playing == clean) {
            return;
        }
        shared_->now_playing = std::move(clean);
        shared_->metadata_changed = true;
    }
    wake(*shared_);
}

void MprisServer::set_playback(
    PlaybackStatus status, std::int64_t position_us, std::optional<std::int64_t> length_us, bool can_seek)
{
    bool changed = false;
    {
        std::lock_guard lock(shared_->mutex);
        // The position is always stored, but on its own never wakes the bus thread.
        shared_->position_us = position_us;
        if (shared_->status != status) {
            shared_->status = status;
            shared_->status_changed = true;
            changed = true;
        }
        // The length travels in Metadata as `mpris:length`, so a change to it raises the metadata
        // flag.
        if (shared_->length_us != length_us) {
            shared_->length_us = length_us;
            shared_->metadata_changed = true;
            changed = true;
        }
        if (shared_->can_seek != can_seek) {
            shared_->can_seek = can_seek;
            shared_->can_seek_changed = true;
            changed = true;
        }
    }
    if (changed) {
        wake(*shared_);
    }
}

void MprisServer::announce_seeked(std::int64_t position_us)
{
    {
        std::lock_guard lock(shared_->mutex);
        // The position is stored too, so a Position read right after the signal agrees with it.
        shared_->position_us = position_us;
        shared_->seeked_us = position_us;
    }
    wake(*shared_);
}

std::vector<MediaCommand> MprisServer::take_commands()
{
    // Copying and clearing happen under one lock, so a command arriving at the same time is either
    // taken now or kept for the next call, never lost.
    std::lock_guard lock(shared_->mutex);
    std::vector<MediaCommand> taken(shared_->commands.begin(), shared_->commands.end());
    shared_->commands.clear();
    return taken;
}

} // namespace orvo::media
