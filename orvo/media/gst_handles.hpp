/*
 * Gives GStreamer and GLib pointers unique_ptr owners whose deleters call the matching unref or
 * free, so each owned reference is dropped once, when its owner goes.
 */
#pragma once

#include <glib.h>
#include <gst/gst.h>

#include <memory>

namespace orvo::media {

// Owning pointers for GStreamer and GLib values; each releases its one reference.
struct GstObjectUnref {
    void operator()(gpointer object) const { gst_object_unref(object); }
};
struct GstMessageUnref {
    void operator()(GstMessage* message) const { gst_message_unref(message); }
};
struct GstSampleUnref {
    void operator()(GstSample* sample) const { gst_sample_unref(sample); }
};
struct GstCapsUnref {
    void operator()(GstCaps* caps) const { gst_caps_unref(caps); }
};
struct GErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
struct GFree {
    void operator()(gpointer memory) const { g_free(memory); }
};

// One deleter taking gpointer serves every GstObject subtype, so element and bus pointers share
// it.
template<typename T> using GstObjectPtr = std::unique_ptr<T, GstObjectUnref>;
using GstMessagePtr = std::unique_ptr<GstMessage, GstMessageUnref>;
using GstSamplePtr = std::unique_ptr<GstSample, GstSampleUnref>;
using GstCapsPtr = std::unique_ptr<GstCaps, GstCapsUnref>;
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;
using GCharPtr = std::unique_ptr<gchar, GFree>;

// Takes ownership of a newly made element, sinking its floating reference.
[[nodiscard]] inline GstObjectPtr<GstElement> adopt_element(GstElement* element)
{
    // A null element gives an empty pointer without calling into GStreamer; otherwise ref_sink
    // makes the floating reference the one this pointer owns and later drops.
    return GstObjectPtr<GstElement>(element != nullptr ? GST_ELEMENT(gst_object_ref_sink(element)) : nullptr);
}

} // namespace orvo::media
