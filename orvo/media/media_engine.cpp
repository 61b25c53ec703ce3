#include "orvo/media/media_engine.hpp"

#include "orvo/base/text.hpp"
#include "orvo/base/try.hpp"
#include "orvo/media/frame_mailbox.hpp"
#include "orvo/media/gst_handles.hpp"
#include "orvo/media/logger.hpp"
#include "orvo/media/pipeline_hooks.hpp"
#include "orvo/media/pipeline_reaper.hpp"
#include "orvo/media/url_check.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <limits>
#include <mutex>
#include <vector>

namespace orvo::media {
namespace {

constexpr const char* kSynthesizedPipeline = "videotestsrc pattern=ball is-live=false "
                                             "! video/x-raw,width=640,height=360,framerate=30/1 "
                                             "! videoconvert ! appsink name=video-out";

std::expected<void, MediaError> ensure_gstreamer()
{
    static const std::expected<void, MediaError> result = []() -> std::expected<void, MediaError> {
        GError* raw_error = nullptr;
        if (gst_init_check(nullptr, nullptr, &raw_error) == FALSE) {
            const GErrorPtr error(raw_error);
            return std::unexpected(MediaError {
                fmt::format("GStreamer did not start: {}", error ? error->message : "unknown error")});
        }
        return {};
    }();
    return result;
}

using Clock = std::chrono::steady_clock;

std::int64_t to_ms(gint64 nanoseconds)
{
    return nanoseconds / static_cast<gint64>(GST_MSECOND);
}

bool contains_word(std::string_view header, std::string_view word)
{
    return text::ascii_lower(header).find(word) != std::string::npos;
}

// A structure held in a field of another (the request and response headers of the HTTP
// source's report).
const GstStructure* structure_field(const GstStructure* structure, const char* name)
{
    const GValue* value = structure != nullptr ? gst_structure_get_value(structure, name) : nullptr;
    if (value == nullptr || !G_VALUE_HOLDS_BOXED(value)) {
        return nullptr;
    }
    return static_cast<const GstStructure*>(g_value_get_boxed(value));
}

StreamFailureKind kind_of_http_status(int status)
{
    if (status == 404 || status == 410) {
        return StreamFailureKind::NotFound;
    }
    if (status == 401 || status == 403) {
        return StreamFailureKind::Denied;
    }
    return status >= 500 ? StreamFailureKind::ServerError : StreamFailureKind::Refused;
}

GstObjectPtr<GstElement> make_audio_sink(AudioOutput audio)
{
    if (audio == AudioOutput::DefaultDevice) {
        // autoaudiosink settles for a fake sink itself when no device works.
        if (auto sink = adopt_element(gst_element_factory_make("autoaudiosink", "audio-out"))) {
            return sink;
        }
        logger()->info("no audio sink is installed; playing silently");
    }
    auto sink = adopt_element(gst_element_factory_make("fakesink", "audio-out"));
    if (sink) {
        g_object_set(sink.get(), "sync", TRUE, nullptr);
    }
    return sink;
}

} // namespace

struct MediaEngine::Impl {
    bool synthesized = false;
    AudioOutput audio = AudioOutput::DefaultDevice;
    std::chrono::milliseconds stall_timeout {10'000};
    GstObjectPtr<GstElement> pipeline;
    GstObjectPtr<GstBus> bus;
    // Shared by the mailboxes of every stream this engine opens, so that pictures reuse the
    // buffers of those before them, across streams too.
    std::shared_ptr<PixelBufferPool> pixel_pool = std::make_shared<PixelBufferPool>();
    std::shared_ptr<FrameMailbox> mailbox = std::make_shared<FrameMailbox>(pixel_pool);
    std::function<void()> wake;
    // The current pipeline's way to `wake`.
    std::shared_ptr<WakeSlot> wake_slot;

    std::string url;
    bool opened = false;
    bool want_playing = false;
    bool errored = false; // stopped by an error until the next open, play or seek
    bool buffering = false;
    int buffering_percent = 100;
    bool first_frame_seen = false;
    // The pipeline finished its first step since it was (re)started: it is ready to seek.
    bool prerolled = false;
    bool ended = false; // the stream played to its end; the position is its duration
    std::optional<std::int64_t> duration;
    // A seek asked for before the stream could take it.
    std::optional<std::int64_t> pending_seek;
    // The target of a seek under way, shown as the position until it is done.
    std::optional<std::int64_t> seek_target;
    mutable std::int64_t last_position = 0;
    std::optional<VideoFrame> frame;
    // What `settled` answers: worked out by `poll`, cleared by every call that
    // asks for something else.
    bool settled = false;

    // What the HTTP source heard from the server for this stream.
    int http_status = 0; // of the latest answer; 0 before one
    bool answered = false; // a 2xx answer came: the stream began
    // Whether the server takes range requests: it says so (Accept-Ranges), answers one with
    // 206, or answers one with the whole body (then it takes none). None while unknown.
    std::optional<bool> takes_ranges;
    // A range request came back whole since the last look (the source cannot go on from
    // where it was).
    bool range_ignored = false;
    bool can_seek = false;

    // Progress, for finding a stall.
    Clock::time_point last_progress = Clock::now();
    bool progressed = false; // news since the last `poll` that counts as progress
    std::int64_t watched_position = -1;

    Impl() = default;
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    ~Impl()
    {
        // Waiting for the stops already due keeps a program that drops engines quickly
        // from piling up pipelines faster than they are stopped.
        drop_pipeline();
        wait_for_stops_due();
    }

    // Hands the pipeline to the reaper, which stops it once it has settled; no frame,
    // message or wake-up of it reaches this engine any more.
    void drop_pipeline()
    {
        if (wake_slot) {
            wake_slot->set({});
            wake_slot.reset();
        }
        bus.reset();
        stop_in_background(std::move(pipeline));
    }

    // A fresh playbin for each stream: a playbin taken back to NULL and given a new
    // address while its previous stream's threads wind down has been seen to
    // assert in its sink's reconfiguration, so each stream gets one of its own.
    std::expected<void, MediaError> build_playbin()
    {
        auto fresh = adopt_element(gst_element_factory_make("playbin", "lume-playbin"));
        auto appsink = adopt_element(gst_element_factory_make("appsink", "video-out"));
        auto audio_sink = make_audio_sink(audio);
        if (!fresh || !appsink || !audio_sink) {
            return std::unexpected(MediaError {"GStreamer lacks playbin, appsink or an audio sink"});
        }
        auto fresh_mailbox = std::make_shared<FrameMailbox>(pixel_pool);
        auto fresh_wake = std::make_shared<WakeSlot>(wake);
        ORVO_TRY_VOID(attach_mailbox(appsink.get(), fresh_mailbox, fresh_wake));
        g_object_set(fresh.get(), "video-sink", appsink.get(), "audio-sink", audio_sink.get(), nullptr);
        pipeline = std::move(fresh);
        bus.reset(gst_element_get_bus(pipeline.get()));
        watch_bus(bus.get(), pipeline.get(), fresh_wake);
        mailbox = std::move(fresh_mailbox);
        wake_slot = std::move(fresh_wake);
        return {};
    }

    // The picture shown until now is no longer needed; its buffer serves a later one.
    void drop_frame()
    {
        if (frame) {
            pixel_pool->give_back(std::move(frame->pixels));
            frame.reset();
        }
    }

    // Everything known of the open stream, forgotten before the next.
    void forget_stream()
    {
        drop_frame();
        opened = false;
        want_playing = false;
        errored = false;
        buffering = false;
        buffering_percent = 100;
        first_frame_seen = false;
        prerolled = false;
        ended = false;
        duration.reset();
        pending_seek.reset();
        seek_target.reset();
        last_position = 0;
        settled = false;
        http_status = 0;
        answered = false;
        takes_ranges.reset();
        range_ignored = false;
        can_seek = false;
        asked();
    }

    // Something was asked of the stream: the time it may take starts now.
    void asked()
    {
        last_progress = Clock::now();
        progressed = false;
        watched_position = -1;
    }

    // Replaces the pipeline with a fresh one for the same address, left stopped unless
    // `start`: one whose source is stuck in a request is never stopped here (see
    // `stop_in_background`). Returns whether there is a pipeline.
    bool rebuild(bool start)
    {
        drop_pipeline();
        prerolled = false;
        pending_seek.reset();
        seek_target.reset();
        buffering = false;
        buffering_percent = 100;
        if (auto built = build_playbin(); !built) {
            logger()->warn("the stream could not be started again: {}", built.error().message);
            opened = false;
            return false;
        }
        g_object_set(pipeline.get(), "uri", url.c_str(), nullptr);
        if (start) {
            set_state(GST_STATE_PAUSED);
        }
        return true;
    }

    // Moves the pipeline towards what was asked for: playing when playing was
    // asked for and the buffer is full, else paused. Only a settled pipeline is
    // moved: a state change made while GStreamer still completes an earlier one
    // can leave some sinks in the old state, so `poll` tries again later.
    void apply_wanted_state()
    {
        if (!opened || errored) {
            return;
        }
        GstState current = GST_STATE_NULL;
        GstState pending = GST_STATE_VOID_PENDING;
        gst_element_get_state(pipeline.get(), &current, &pending, 0);
        if (pending != GST_STATE_VOID_PENDING) {
            return;
        }
        const GstState wanted = want_playing && !buffering ? GST_STATE_PLAYING : GST_STATE_PAUSED;
        if (current != wanted) {
            set_state(wanted);
        }
    }

    void set_state(GstState state)
    {
        if (gst_element_set_state(pipeline.get(), state) == GST_STATE_CHANGE_FAILURE) {
            logger()->warn("the pipeline refused the state {}", gst_element_state_get_name(state));
        }
    }

    bool issue_seek(std::int64_t position_ms)
    {
        const auto flags = static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE);
        // A stream without a duration takes any target; one past what nanoseconds can hold
        // goes to the furthest they can.
        constexpr auto kNsPerMs = static_cast<std::int64_t>(GST_MSECOND);
        const std::int64_t target_ms
            = std::min(position_ms, std::numeric_limits<std::int64_t>::max() / kNsPerMs);
        return gst_element_seek_simple(
                   pipeline.get(), GST_FORMAT_TIME, flags, static_cast<gint64>(target_ms * kNsPerMs))
            != FALSE;
    }

    // In the state asked for, with no seek kept or under way. The pipeline
    // reaches a paused state only after its sink took the picture for it, so
    // once this holds the mailbox already has that picture.
    [[nodiscard]] bool at_rest() const
    {
        if (!opened || errored || pending_seek || seek_target) {
            return false;
        }
        GstState current = GST_STATE_NULL;
        GstState pending = GST_STATE_VOID_PENDING;
        gst_element_get_state(pipeline.get(), &current, &pending, 0);
        return pending == GST_STATE_VOID_PENDING
            && current == (want_playing ? GST_STATE_PLAYING : GST_STATE_PAUSED);
    }

    // Whether something should move: a start, a seek, a buffer filling, or playing.
    [[nodiscard]] bool expects_progress() const
    {
        if (!opened || errored || ended) {
            return false;
        }
        return want_playing || !at_rest();
    }

    [[nodiscard]] StreamWait waiting() const
    {
        if (!opened || errored || ended) {
            return StreamWait::None;
        }
        if (!prerolled) {
            return StreamWait::Connecting;
        }
        if (pending_seek || seek_target || (want_playing && buffering)) {
            return StreamWait::Buffering;
        }
        return StreamWait::None;
    }

    // Issues the kept seek. The pipeline refuses seeks while it prepares a
    // stream; then the seek stays kept and `poll` tries again. A ready stream that
    // cannot seek drops it.
    void try_pending_seek()
    {
        if (pending_seek && prerolled && !can_seek) {
            logger()->info("the stream cannot seek; it stays where it is");
            pending_seek.reset();
            return;
        }
        if (pending_seek && issue_seek(*pending_seek)) {
            seek_target = std::exchange(pending_seek, std::nullopt);
        }
    }

    void refresh_duration(std::vector<MediaEvent>& events)
    {
        gint64 nanoseconds = 0;
        if (gst_element_query_duration(pipeline.get(), GST_FORMAT_TIME, &nanoseconds) == FALSE
            || nanoseconds < 0) {
            return;
        }
        const std::int64_t ms = to_ms(nanoseconds);
        if (duration != ms) {
            duration = ms;
            events.emplace_back(DurationEvent {ms});
        }
    }

    // The pipeline's own answer, limited by what the server takes.
    void refresh_seekability()
    {
        gboolean seekable = FALSE;
        if (GstQuery* query = gst_query_new_seeking(GST_FORMAT_TIME); query != nullptr) {
            if (gst_element_query(pipeline.get(), query) != FALSE) {
                gst_query_parse_seeking(query, nullptr, &seekable, nullptr, nullptr);
            }
            gst_mini_object_unref(GST_MINI_OBJECT_CAST(query));
        }
        const bool now = seekable != FALSE && takes_ranges.value_or(true);
        if (now != can_seek) {
            can_seek = now;
            logger()->info("the stream {} seek", can_seek ? "can" : "cannot");
        }
    }

    // The HTTP source's report of each answer: its status and what it says of ranges.
    void note_http_answer(GstMessage* message)
    {
        const GstStructure* report = gst_message_get_structure(message);
        if (report == nullptr || gst_structure_has_name(report, "http-headers") == FALSE) {
            return;
        }
        guint status = 0;
        gst_structure_get_uint(report, "http-status-code", &status);
        http_status = static_cast<int>(status);
        if (status < 200 || status >= 300) {
            return;
        }
        answered = true;
        const GstStructure* request = structure_field(report, "request-headers");
        const bool ranged = request != nullptr && gst_structure_has_field(request, "Range") != FALSE;
        if (status == 206) {
            takes_ranges = true;
        } else if (ranged) {
            takes_ranges = false;
            range_ignored = true;
        } else if (const char* accepts
                   = gst_structure_get_string(structure_field(report, "response-headers"), "Accept-Ranges");
                   accepts != nullptr && !takes_ranges) {
            if (contains_word(accepts, "none")) {
                takes_ranges = false;
            } else if (contains_word(accepts, "bytes")) {
                takes_ranges = true;
            }
        }
        if (takes_ranges == false) {
            can_seek = false;
        }
    }

    // What the first error of a stream says happened.
    [[nodiscard]] StreamFailure classify(GstMessage* message, const GError* error, std::string text) const
    {
        StreamFailure failure;
        failure.message = std::move(text);
        const GstStructure* details = nullptr;
        gst_message_parse_error_details(message, &details);
        guint status = 0;
        if (details != nullptr && gst_structure_get_uint(details, "http-status-code", &status) != FALSE) {
            failure.http_status = static_cast<int>(status);
        } else if (http_status >= 400) {
            failure.http_status = http_status;
        }
        const bool from_source = GST_OBJECT_FLAG_IS_SET(GST_MESSAGE_SRC(message), GST_ELEMENT_FLAG_SOURCE);
        const std::string_view domain
            = error != nullptr ? std::string_view(g_quark_to_string(error->domain)) : std::string_view();
        if (failure.http_status >= 400) {
            failure.kind = kind_of_http_status(failure.http_status);
        } else if (from_source) {
            // The source failed with no error answer: before any answer the server was not
            // reached; after one, the connection broke (or could not go on where it broke).
            failure.kind = answered ? StreamFailureKind::CutOff : StreamFailureKind::Unreachable;
        } else if (answered && (domain == "gst-stream-error-quark" || domain == "gst-core-error-quark")) {
            failure.kind = StreamFailureKind::Unplayable;
        }
        return failure;
    }

    void fail(StreamFailure failure, std::vector<MediaEvent>& events)
    {
        events.emplace_back(std::move(failure));
        want_playing = false;
        buffering = false;
        errored = true;
        prerolled = false;
        seek_target.reset();
        pending_seek.reset();
    }

    void handle(GstMessage* message, std::vector<MediaEvent>& events)
    {
        const bool from_pipeline = GST_MESSAGE_SRC(message) == GST_OBJECT(pipeline.get());
        switch (GST_MESSAGE_TYPE(message)) {
        case GST_MESSAGE_ERROR: {
            GError* raw_error = nullptr;
            gchar* raw_debug = nullptr;
            gst_message_parse_error(message, &raw_error, &raw_debug);
            const GErrorPtr error(raw_error);
            const GCharPtr debug(raw_debug);
            std::string text = error ? error->message : "unknown playback error";
            if (errored) {
                // What the first failure brought down with it.
                logger()->debug("a later playback error: {} ({})", text, debug ? debug.get() : "");
                break;
            }
            if (range_ignored && (seek_target || pending_seek)) {
                // The server answered the seek's range request with the whole stream: it
                // cannot seek. Rather than end there, the stream plays on from its start.
                logger()->warn("the stream's server takes no range requests ({}); playing it again from "
                               "the start without seeking",
                    text);
                range_ignored = false;
                can_seek = false;
                last_position = 0;
                if (rebuild(true)) {
                    asked();
                }
                break;
            }
            auto failure = classify(message, error.get(), std::move(text));
            logger()->warn("playback error: {} (HTTP {}; {})", failure.message, failure.http_status,
                debug ? debug.get() : "");
            fail(std::move(failure), events);
            set_state(GST_STATE_NULL);
            break;
        }
        case GST_MESSAGE_EOS:
            want_playing = false;
            ended = true;
            if (duration) {
                last_position = *duration;
            }
            apply_wanted_state();
            events.emplace_back(EndOfStreamEvent {});
            break;
        case GST_MESSAGE_BUFFERING: {
            gint percent = 100;
            gst_message_parse_buffering(message, &percent);
            if (percent != buffering_percent) {
                progressed = true;
            }
            buffering_percent = percent;
            events.emplace_back(BufferingEvent {percent});
            // Hold playback while the buffer fills so that it does not stutter.
            const bool now_buffering = percent < 100;
            if (now_buffering != buffering) {
                buffering = now_buffering;
                apply_wanted_state();
            }
            break;
        }
        case GST_MESSAGE_DURATION_CHANGED:
            refresh_duration(events);
            break;
        case GST_MESSAGE_STATE_CHANGED:
            if (from_pipeline) {
                progressed = true;
            }
            break;
        case GST_MESSAGE_ELEMENT:
            note_http_answer(message);
            break;
        case GST_MESSAGE_ASYNC_DONE:
            if (!from_pipeline) {
                break;
            }
            progressed = true;
            prerolled = true;
            refresh_duration(events);
            refresh_seekability();
            seek_target.reset();
            try_pending_seek();
            break;
        default:
            break;
        }
    }

    // Gives the stream up when it expected progress and made none for the stall time.
    void look_for_stall(std::vector<MediaEvent>& events)
    {
        const auto now = Clock::now();
        if (want_playing && opened && !errored && !ended) {
            const std::int64_t position = position_now();
            if (position != watched_position) {
                progressed = watched_position >= 0 || progressed;
                watched_position = position;
            }
        }
        if (std::exchange(progressed, false) || !expects_progress()) {
            last_progress = now;
            return;
        }
        if (now - last_progress < stall_timeout) {
            return;
        }
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(stall_timeout).count();
        logger()->warn("playback error: the stream stalled; nothing moved for {} s", seconds);
        fail(StreamFailure {StreamFailureKind::Stalled, 0, fmt::format("nothing moved for {} s", seconds)},
            events);
        // Its source may be inside a request that never ends: the pipeline goes to the
        // reaper, and a fresh one waits for a play or seek to start again.
        rebuild(false);
    }

    std::int64_t position_now() const
    {
        if (pending_seek) {
            return *pending_seek;
        }
        if (seek_target) {
            return *seek_target;
        }
        if (ended) {
            return last_position;
        }
        gint64 nanoseconds = 0;
        if (opened && pipeline
            && gst_element_query_position(pipeline.get(), GST_FORMAT_TIME, &nanoseconds) != FALSE
            && nanoseconds >= 0) {
            last_position = to_ms(nanoseconds);
            if (duration) {
                last_position = std::min(last_position, *duration);
            }
        }
        return last_position;
    }
};

MediaEngine::MediaEngine(std::unique_ptr<Impl> impl)
    : impl_(std::move(impl))
{ }

MediaEngine::MediaEngine(MediaEngine&&) noexcept = default;
MediaEngine& MediaEngine::operator=(MediaEngine&&) noexcept = default;
MediaEngine::~MediaEngine() = default;

std::expected<MediaEngine, MediaError> MediaEngine::create(MediaEngineOptions options)
{
    ORVO_TRY_VOID(ensure_gstreamer());
    auto impl = std::make_unique<Impl>();
    impl->audio = options.audio;
    impl->stall_timeout = options.stall_timeout;
    ORVO_TRY_VOID(impl->build_playbin());
    return MediaEngine(std::move(impl));
}

std::expected<MediaEngine, MediaError> MediaEngine::create_synthesized()
{
    ORVO_TRY_VOID(ensure_gstreamer());
    auto impl = std::make_unique<Impl>();
    impl->synthesized = true;
    GError* raw_error = nullptr;
    impl->pipeline = adopt_element(gst_parse_launch(kSynthesizedPipeline, &raw_error));
    const GErrorPtr error(raw_error);
    if (!impl->pipeline || error) {
        return std::unexpected(MediaError {
            fmt::format("the test picture pipeline failed: {}", error ? error->message : "unknown error")});
    }
    const GstObjectPtr<GstElement> appsink(gst_bin_get_by_name(GST_BIN(impl->pipeline.get()), "video-out"));
    if (!appsink) {
        return std::unexpected(MediaError {"the test picture pipeline has no appsink"});
    }
    impl->wake_slot = std::make_shared<WakeSlot>(nullptr);
    ORVO_TRY_VOID(attach_mailbox(appsink.get(), impl->mailbox, impl->wake_slot));
    impl->bus.reset(gst_element_get_bus(impl->pipeline.get()));
    watch_bus(impl->bus.get(), impl->pipeline.get(), impl->wake_slot);
    return MediaEngine(std::move(impl));
}

bool MediaEngine::real_decode() const
{
    return !impl_->synthesized;
}

std::expected<void, MediaError> MediaEngine::open(const MediaSource& source)
{
    if (!is_http_url(source.url)) {
        return std::unexpected(MediaError {"only http and https streams are opened"});
    }
    Impl& engine = *impl_;
    if (engine.synthesized) {
        engine.set_state(GST_STATE_NULL);
        // Messages of the previous stream would be taken for this one's.
        gst_bus_set_flushing(engine.bus.get(), TRUE);
        gst_bus_set_flushing(engine.bus.get(), FALSE);
        engine.mailbox->clear();
    } else {
        engine.drop_pipeline();
        engine.opened = false;
        if (auto built = engine.build_playbin(); !built) {
            return built;
        }
    }
    engine.forget_stream();
    engine.url = source.url;
    if (!engine.synthesized) {
        g_object_set(engine.pipeline.get(), "uri", source.url.c_str(), nullptr);
    }
    if (gst_element_set_state(engine.pipeline.get(), GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE) {
        engine.set_state(GST_STATE_NULL);
        return std::unexpected(MediaError {"the stream could not be opened"});
    }
    engine.opened = true;
    return {};
}

const std::string& MediaEngine::url() const
{
    return impl_->url;
}

void MediaEngine::close()
{
    Impl& engine = *impl_;
    if (engine.synthesized) {
        if (engine.pipeline) {
            engine.set_state(GST_STATE_NULL);
            gst_bus_set_flushing(engine.bus.get(), TRUE);
            gst_bus_set_flushing(engine.bus.get(), FALSE);
            engine.mailbox->clear();
        }
    } else {
        engine.drop_pipeline();
    }
    engine.forget_stream();
}

void MediaEngine::set_wake(std::function<void()> wake)
{
    Impl& engine = *impl_;
    engine.wake = std::move(wake);
    if (engine.wake_slot) {
        engine.wake_slot->set(engine.wake);
    }
}

void MediaEngine::play()
{
    Impl& engine = *impl_;
    if (!engine.opened) {
        return;
    }
    engine.asked();
    if (engine.ended) {
        // Playing a finished stream plays it again from the start: a seek there, or, for a
        // stream that cannot seek, the stream anew.
        if (engine.can_seek || engine.synthesized) {
            seek_to_ms(0);
        } else {
            engine.ended = false;
            engine.last_position = 0;
            engine.rebuild(true);
            if (!engine.opened) {
                return;
            }
        }
    }
    engine.want_playing = true;
    engine.settled = false;
    engine.errored = false;
    engine.apply_wanted_state();
}

void MediaEngine::pause()
{
    Impl& engine = *impl_;
    if (!engine.opened) {
        return;
    }
    engine.asked();
    engine.want_playing = false;
    engine.settled = false;
    engine.apply_wanted_state();
}

void MediaEngine::seek_to_ms(std::int64_t position_ms)
{
    Impl& engine = *impl_;
    if (!engine.opened) {
        return;
    }
    if (engine.prerolled && !engine.can_seek) {
        logger()->info("the stream cannot seek; it stays where it is");
        return;
    }
    engine.asked();
    position_ms = std::max<std::int64_t>(position_ms, 0);
    if (engine.duration) {
        position_ms = std::min(position_ms, *engine.duration);
    }
    engine.ended = false;
    if (engine.errored) {
        // After an error the stream starts again, paused, and seeks once ready.
        engine.errored = false;
        engine.apply_wanted_state();
    }
    GstState current = GST_STATE_NULL;
    gst_element_get_state(engine.pipeline.get(), &current, nullptr, 0);
    engine.pending_seek = position_ms;
    engine.settled = false;
    if (current >= GST_STATE_PAUSED) {
        engine.try_pending_seek();
    }
    engine.last_position = position_ms;
}

bool MediaEngine::is_playing() const
{
    return impl_->want_playing;
}

std::int64_t MediaEngine::position_ms() const
{
    return impl_->position_now();
}

std::optional<std::int64_t> MediaEngine::duration_ms() const
{
    return impl_->duration;
}

int MediaEngine::buffering_percent() const
{
    return impl_->buffering_percent;
}

bool MediaEngine::can_seek() const
{
    return impl_->can_seek;
}

StreamWait MediaEngine::waiting() const
{
    return impl_->waiting();
}

std::optional<std::chrono::steady_clock::time_point> MediaEngine::stall_deadline() const
{
    const Impl& engine = *impl_;
    if (!engine.pipeline || !engine.expects_progress()) {
        return std::nullopt;
    }
    return engine.last_progress + engine.stall_timeout;
}

bool MediaEngine::settled() const
{
    return impl_->settled;
}

std::vector<MediaEvent> MediaEngine::poll()
{
    Impl& engine = *impl_;
    std::vector<MediaEvent> events;
    if (!engine.pipeline) {
        return events; // nothing open, or a stream whose pipeline could not be built
    }
    while (engine.bus) {
        const GstMessagePtr message(gst_bus_pop(engine.bus.get()));
        if (!message) {
            break;
        }
        engine.handle(message.get(), events);
    }
    if (!engine.pipeline) {
        return events;
    }
    if (engine.pending_seek) {
        GstState current = GST_STATE_NULL;
        GstState pending = GST_STATE_VOID_PENDING;
        gst_element_get_state(engine.pipeline.get(), &current, &pending, 0);
        if (current >= GST_STATE_PAUSED && pending == GST_STATE_VOID_PENDING) {
            engine.try_pending_seek();
            if (engine.pending_seek) {
                // A ready stream that refuses the seek cannot seek at all.
                logger()->info("the stream cannot seek to {} ms", *engine.pending_seek);
                engine.pending_seek.reset();
            }
        }
    }
    engine.apply_wanted_state();
    // Read before the mailbox, so that the picture of a settled stream is the
    // one this poll takes.
    engine.settled = engine.at_rest();
    if (auto frame = engine.mailbox->take()) {
        if (!engine.first_frame_seen) {
            engine.first_frame_seen = true;
            events.emplace_back(FirstFrameEvent {frame->width, frame->height});
        }
        engine.drop_frame();
        engine.frame = std::move(frame);
        engine.progressed = true;
    }
    engine.look_for_stall(events);
    return events;
}

const VideoFrame* MediaEngine::latest_frame() const
{
    return impl_->frame ? &*impl_->frame : nullptr;
}

} // namespace orvo::media
