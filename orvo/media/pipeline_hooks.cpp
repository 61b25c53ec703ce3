#include "orvo/media/pipeline_hooks.hpp"

#include "orvo/media/gst_handles.hpp"
#include "orvo/media/logger.hpp"

#include <gst/app/gstappsink.h>
#include <gst/video/video.h>

#include <cstring>
#include <exception>

namespace orvo::media {
namespace {

constexpr const char* kVideoCaps = "video/x-raw,format=BGRA,pixel-aspect-ratio=1/1";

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
    frame.pts_ms = GST_CLOCK_TIME_IS_VALID(pts) ? static_cast<std::int64_t>(pts / GST_MSECOND) : 0;
    mailbox.put(std::move(frame));
}

// What the appsink callbacks reach; owned by the appsink, which frees it with
// `release_mailbox` once its streaming threads are done.
struct MailboxRef {
    std::shared_ptr<FrameMailbox> mailbox;
    std::shared_ptr<WakeSlot> wake;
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
            auto& target = *static_cast<MailboxRef*>(data);
            deliver(*target.mailbox, sample.get());
            // A picture while paused (the first one, or one a seek shows) is news for an idle
            // loop; while playing the loop runs anyway.
            if (preroll) {
                target.wake->fire();
            }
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

} // namespace

std::expected<void, MediaError> attach_mailbox(
    GstElement* appsink, const std::shared_ptr<FrameMailbox>& mailbox, const std::shared_ptr<WakeSlot>& wake)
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
    gst_app_sink_set_callbacks(
        GST_APP_SINK(appsink), &callbacks, new MailboxRef {mailbox, wake}, release_mailbox);
    return {};
}

namespace {

// What the bus's sync handler reaches; owned by the bus.
struct BusWakeRef {
    std::shared_ptr<WakeSlot> wake;
    const GstElement* pipeline = nullptr; // compared with, never used
};

void release_bus_wake(gpointer data)
{
    delete static_cast<BusWakeRef*>(data);
}

// Runs on the thread that posts each message: wakes the owner for the messages that `poll`
// acts on, and leaves every message on the bus for it.
GstBusSyncReply wake_for_news(GstBus*, GstMessage* message, gpointer data)
{
    const auto& target = *static_cast<BusWakeRef*>(data);
    bool news = false;
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_ERROR:
    case GST_MESSAGE_EOS:
    case GST_MESSAGE_BUFFERING:
    case GST_MESSAGE_ASYNC_DONE:
    case GST_MESSAGE_DURATION_CHANGED:
        news = true;
        break;
    case GST_MESSAGE_STATE_CHANGED:
        news = GST_MESSAGE_SRC(message) == GST_OBJECT_CAST(target.pipeline);
        break;
    default:
        break;
    }
    if (news) {
        try {
            target.wake->fire();
        } catch (const std::exception& error) {
            logger()->warn("could not wake the player: {}", error.what());
        }
    }
    return GST_BUS_PASS;
}

} // namespace

void watch_bus(GstBus* bus, const GstElement* pipeline, const std::shared_ptr<WakeSlot>& wake)
{
    gst_bus_set_sync_handler(bus, wake_for_news, new BusWakeRef {wake, pipeline}, release_bus_wake);
}

} // namespace orvo::media
