#include "orvo/media/media_engine.hpp"

#include "orvo/base/try.hpp"
#include "orvo/media/frame_mailbox.hpp"
#include "orvo/media/gst_handles.hpp"
#include "orvo/media/logger.hpp"
#include "orvo/media/url_check.hpp"
#include "orvo/runtime/named_thread.hpp"

#include <fmt/format.h>
#include <gst/app/gstappsink.h>
#include <gst/video/video.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <iterator>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

namespace orvo::media {
namespace {

constexpr const char* kVideoCaps = "video/x-raw,format=BGRA,pixel-aspect-ratio=1/1";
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

std::int64_t to_ms(gint64 nanoseconds)
{
    return nanoseconds / static_cast<gint64>(GST_MSECOND);
}

// Copies one decoded picture out of GStreamer's buffer into the mailbox. Runs on
// a streaming thread.
void deliver(FrameMailbox& mailbox, GstSample* sample)
{
    GstCaps* caps = gst_sample_get_caps(sample);
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstVideoInfo info;
    if (caps == nullptr || buffer == nullptr || gst_video_info_from_caps(&info, caps) == FALSE) {
        return;
    }
    GstVideoFrame mapped;
    if (gst_video_frame_map(&mapped, &info, buffer, GST_MAP_READ) == FALSE) {
        return;
    }
    VideoFrame frame;
    frame.width = GST_VIDEO_FRAME_WIDTH(&mapped);
    frame.height = GST_VIDEO_FRAME_HEIGHT(&mapped);
    const auto row_bytes = static_cast<std::size_t>(frame.stride());
    const auto source_stride = static_cast<std::size_t>(GST_VIDEO_FRAME_PLANE_STRIDE(&mapped, 0));
    const auto* source = static_cast<const std::uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&mapped, 0));
    frame.pixels = mailbox.pixels(row_bytes * static_cast<std::size_t>(frame.height));
    for (int row = 0; row < frame.height; ++row) {
        std::memcpy(frame.pixels.data() + row_bytes * static_cast<std::size_t>(row),
            source + source_stride * static_cast<std::size_t>(row), row_bytes);
    }
    gst_video_frame_unmap(&mapped);

    GstClockTime pts = GST_BUFFER_PTS(buffer);
    if (const GstSegment* segment = gst_sample_get_segment(sample);
        segment != nullptr && segment->format == GST_FORMAT_TIME && GST_CLOCK_TIME_IS_VALID(pts)) {
        pts = gst_segment_to_stream_time(segment, GST_FORMAT_TIME, pts);
    }
    frame.pts_ms = GST_CLOCK_TIME_IS_VALID(pts) ? to_ms(static_cast<gint64>(pts)) : 0;
    mailbox.put(std::move(frame));
}

// What the appsink callbacks reach; owned by the appsink, which frees it with
// `release_mailbox` once its streaming threads are done.
struct MailboxRef {
    std::shared_ptr<FrameMailbox> mailbox;
};

void release_mailbox(gpointer data)
{
    delete static_cast<MailboxRef*>(data);
}

GstFlowReturn take_sample(GstAppSink* sink, gpointer data, bool preroll)
{
    try {
        const GstSamplePtr sample(preroll ? gst_app_sink_pull_preroll(sink) : gst_app_sink_pull_sample(sink));
        if (sample) {
            deliver(*static_cast<MailboxRef*>(data)->mailbox, sample.get());
        }
    } catch (const std::exception& error) {
        logger()->warn("dropped a video frame: {}", error.what());
    }
    return GST_FLOW_OK;
}

GstFlowReturn on_new_sample(GstAppSink* sink, gpointer data)
{
    return take_sample(sink, data, false);
}
GstFlowReturn on_new_preroll(GstAppSink* sink, gpointer data)
{
    return take_sample(sink, data, true);
}

std::expected<void, MediaError> attach_mailbox(
    GstElement* appsink, const std::shared_ptr<FrameMailbox>& mailbox)
{
    const GstCapsPtr caps(gst_caps_from_string(kVideoCaps));
    if (!caps) {
        return std::unexpected(MediaError {"the video caps were refused"});
    }
    g_object_set(appsink, "caps", caps.get(), "sync", TRUE, "max-buffers", 2, "drop", TRUE,
        "enable-last-sample", FALSE, nullptr);
    GstAppSinkCallbacks callbacks {};
    callbacks.new_preroll = on_new_preroll;
    callbacks.new_sample = on_new_sample;
    gst_app_sink_set_callbacks(GST_APP_SINK(appsink), &callbacks, new MailboxRef {mailbox}, release_mailbox);
    return {};
}

// Pauses a pipeline that is no longer wanted, so that it asks for nothing new; the
// request its HTTP source has under way (the stream's first one, or the one a seek
// starts) runs on until the pause or seek completes.
void pause_for_stop(GstElement* pipeline)
{
    GstState current = GST_STATE_NULL;
    GstState pending = GST_STATE_VOID_PENDING;
    gst_element_get_state(pipeline, &current, &pending, 0);
    if (current == GST_STATE_PLAYING || pending == GST_STATE_PLAYING) {
        gst_element_set_state(pipeline, GST_STATE_PAUSED);
    }
}

// Whether a pipeline has no state change or seek under way, so that its HTTP source has
// no request of its own in flight: stopping it then cancels only what libsoup can cancel
// (a read on an answered request) and joins its threads. souphttpsrc (libsoup 3) crashes
// now and then when stopped while a request is under way: its session thread closes the
// half-received response as the stop tears the session down. One that failed (after an
// error) has no request left either.
bool settled_for_stop(GstElement* pipeline)
{
    return gst_element_get_state(pipeline, nullptr, nullptr, 0) != GST_STATE_CHANGE_ASYNC;
}

// A stopped pipeline's threads (demuxing, decoding, queues) ended with it; what they
// allocated was freed into their allocator arenas, which keep it. Handing the free pages back
// keeps a session that switches streams from holding every stream's memory at once.
void give_back_freed_memory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

// Stops the pipelines of streams the engines have moved on from, on a thread of its own,
// so that neither opening the next stream nor dropping an engine waits for the last one.
// Each pipeline is paused at once and stopped once it has settled, however long its
// server takes (souphttpsrc's own I/O timeout ends a request that never completes); one
// slow pipeline holds no other up. At program exit the thread ends: a pipeline that has
// still not settled is abandoned, never torn down, and the process's end frees it.
class PipelineReaper {
public:
    static PipelineReaper& instance()
    {
        // Never destroyed: an engine dropped by a static destructor after the exit hook
        // still hands its pipeline here.
        static PipelineReaper* const reaper = [] {
            auto* created = new PipelineReaper;
            std::atexit([] { PipelineReaper::instance().finish(); });
            return created;
        }();
        return *reaper;
    }

    PipelineReaper(const PipelineReaper&) = delete;
    PipelineReaper& operator=(const PipelineReaper&) = delete;

    void stop(GstObjectPtr<GstElement> pipeline)
    {
        if (!pipeline) {
            return;
        }
        std::unique_lock lock(mutex_);
        if (ending_) {
            abandoned_.push_back(std::move(pipeline));
            return;
        }
        if (!thread_.joinable()) {
            auto started = orvo::spawn_named("orvo-media-stop", [this] { run(); });
            if (!started) {
                lock.unlock();
                logger()->warn("stopping a stream on the calling thread: {}", started.error().message);
                pause_for_stop(pipeline.get());
                gst_element_get_state(pipeline.get(), nullptr, nullptr, GST_CLOCK_TIME_NONE);
                gst_element_set_state(pipeline.get(), GST_STATE_NULL);
                return;
            }
            thread_ = std::move(*started);
        }
        queue_.push_back(std::move(pipeline));
        lock.unlock();
        wake_.notify_one();
    }

    // Waits until the thread has taken up every pipeline handed to it and stopped those
    // that had settled; never for one still waiting on its server.
    void wait_for_backlog()
    {
        std::unique_lock lock(mutex_);
        if (!thread_.joinable()) {
            return;
        }
        caught_up_.wait(lock, [this] { return ending_ || (queue_.empty() && !busy_); });
    }

private:
    PipelineReaper() = default;
    ~PipelineReaper() = delete;

    // Ends the thread; what it has not stopped yet stays abandoned.
    void finish()
    {
        {
            std::lock_guard lock(mutex_);
            ending_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) {
            thread_.join();
        }
    }

    void run()
    {
        // Owned by this thread: paused, waiting to settle.
        std::vector<GstObjectPtr<GstElement>> settling;
        std::unique_lock lock(mutex_);
        while (true) {
            const auto has_work = [this] { return ending_ || !queue_.empty(); };
            if (settling.empty()) {
                wake_.wait(lock, has_work);
            } else {
                wake_.wait_for(lock, kSettleCheck, has_work);
            }
            std::deque<GstObjectPtr<GstElement>> arrived = std::exchange(queue_, {});
            const bool ending = ending_;
            busy_ = true;
            lock.unlock();
            for (auto& pipeline : arrived) {
                pause_for_stop(pipeline.get());
                settling.push_back(std::move(pipeline));
            }
            const std::size_t before = settling.size();
            std::erase_if(settling, [](const GstObjectPtr<GstElement>& pipeline) {
                if (!settled_for_stop(pipeline.get())) {
                    return false;
                }
                gst_element_set_state(pipeline.get(), GST_STATE_NULL);
                return true;
            });
            if (settling.size() < before) {
                give_back_freed_memory();
            }
            lock.lock();
            busy_ = false;
            caught_up_.notify_all();
            if (ending) {
                std::move(settling.begin(), settling.end(), std::back_inserter(abandoned_));
                return;
            }
        }
    }

    // How often the thread looks again at pipelines still settling.
    static constexpr std::chrono::milliseconds kSettleCheck {10};

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable caught_up_;
    std::deque<GstObjectPtr<GstElement>> queue_; // guarded by mutex_
    bool ending_ = false; // guarded by mutex_
    bool busy_ = false; // the thread works on what it took from queue_; guarded by mutex_
    // Pipelines left running at exit, kept referenced rather than stopped.
    std::vector<GstObjectPtr<GstElement>> abandoned_; // guarded by mutex_
    std::thread thread_;
};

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
    GstObjectPtr<GstElement> pipeline;
    GstObjectPtr<GstBus> bus;
    // Shared by the mailboxes of every stream this engine opens, so that pictures reuse the
    // buffers of those before them, across streams too.
    std::shared_ptr<PixelBufferPool> pixel_pool = std::make_shared<PixelBufferPool>();
    std::shared_ptr<FrameMailbox> mailbox = std::make_shared<FrameMailbox>(pixel_pool);

    std::string url;
    bool opened = false;
    bool want_playing = false;
    bool errored = false; // stopped by an error until the next open, play or seek
    bool buffering = false;
    int buffering_percent = 100;
    bool first_frame_seen = false;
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

    Impl() = default;
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    ~Impl()
    {
        // Waiting for the stops already due keeps a program that drops engines quickly
        // from piling up pipelines faster than they are stopped.
        drop_pipeline();
        PipelineReaper::instance().wait_for_backlog();
    }

    // The picture shown until now is no longer needed; its buffer serves a later one.
    void drop_frame()
    {
        if (frame) {
            pixel_pool->give_back(std::move(frame->pixels));
            frame.reset();
        }
    }

    // Hands the pipeline to the reaper, which stops it once it has settled; no frame or
    // message of it reaches this engine any more (its mailbox and bus go with it).
    void drop_pipeline()
    {
        bus.reset();
        PipelineReaper::instance().stop(std::move(pipeline));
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
        ORVO_TRY_VOID(attach_mailbox(appsink.get(), fresh_mailbox));
        g_object_set(fresh.get(), "video-sink", appsink.get(), "audio-sink", audio_sink.get(), nullptr);
        pipeline = std::move(fresh);
        bus.reset(gst_element_get_bus(pipeline.get()));
        mailbox = std::move(fresh_mailbox);
        return {};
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

    // Issues the kept seek. The pipeline refuses seeks while it prepares a
    // stream; then the seek stays kept and `poll` tries again.
    void try_pending_seek()
    {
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
            const std::string text = error ? error->message : "unknown playback error";
            logger()->warn("playback error: {} ({})", text, debug ? debug.get() : "");
            events.emplace_back(ErrorEvent {text});
            want_playing = false;
            buffering = false;
            errored = true;
            seek_target.reset();
            pending_seek.reset();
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
        case GST_MESSAGE_ASYNC_DONE:
            if (!from_pipeline) {
                break;
            }
            refresh_duration(events);
            seek_target.reset();
            try_pending_seek();
            break;
        default:
            break;
        }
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
    ORVO_TRY_VOID(attach_mailbox(appsink.get(), impl->mailbox));
    impl->bus.reset(gst_element_get_bus(impl->pipeline.get()));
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
    engine.drop_frame();
    engine.url = source.url;
    engine.opened = false;
    engine.want_playing = false;
    engine.errored = false;
    engine.buffering = false;
    engine.buffering_percent = 100;
    engine.first_frame_seen = false;
    engine.ended = false;
    engine.duration.reset();
    engine.pending_seek.reset();
    engine.seek_target.reset();
    engine.last_position = 0;
    engine.settled = false;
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

void MediaEngine::play()
{
    Impl& engine = *impl_;
    if (!engine.opened) {
        return;
    }
    if (engine.ended) {
        // Playing a finished stream plays it again from the start.
        seek_to_ms(0);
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
    const Impl& engine = *impl_;
    if (engine.pending_seek) {
        return *engine.pending_seek;
    }
    if (engine.seek_target) {
        return *engine.seek_target;
    }
    if (engine.ended) {
        return engine.last_position;
    }
    gint64 nanoseconds = 0;
    if (engine.opened
        && gst_element_query_position(engine.pipeline.get(), GST_FORMAT_TIME, &nanoseconds) != FALSE
        && nanoseconds >= 0) {
        engine.last_position = to_ms(nanoseconds);
        if (engine.duration) {
            engine.last_position = std::min(engine.last_position, *engine.duration);
        }
    }
    return engine.last_position;
}

std::optional<std::int64_t> MediaEngine::duration_ms() const
{
    return impl_->duration;
}

int MediaEngine::buffering_percent() const
{
    return impl_->buffering_percent;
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
        return events; // a stream whose pipeline could not be built
    }
    while (true) {
        const GstMessagePtr message(gst_bus_pop(engine.bus.get()));
        if (!message) {
            break;
        }
        engine.handle(message.get(), events);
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
    }
    return events;
}

const VideoFrame* MediaEngine::latest_frame() const
{
    return impl_->frame ? &*impl_->frame : nullptr;
}

} // namespace orvo::media
