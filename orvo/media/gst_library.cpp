// GStreamer is loaded the first time one of its functions is called, not when the program
// starts: it brings a dozen libraries with it (its core, base, app and video libraries,
// ORC, the ELF and unwinding readers of its debug support) whose loading and symbol
// binding would otherwise sit between exec and the first frame, which plays nothing.
// These definitions stand in for the GStreamer functions the engine uses and forward to
// the libraries loaded with dlopen; a function not listed here is a link error, to be
// added below. Without the libraries `gst_init_check` fails with a message and the
// engine reports that videos cannot play; nothing else is called before it succeeds.

#include "orvo/runtime/library_symbol.hpp"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <dlfcn.h>
#include <type_traits>

namespace {

// One pointer per forwarded function, each typed with decltype on the header's own declaration, so
// a forwarder can only call it with the exact signature the headers give and a mismatch fails to
// compile.
struct GstFunctions {
    // True only when all three libraries opened and every lookup below succeeded; gst_init_check
    // tests it before anything else runs.
    bool loaded = false;
    // Starts null, and forward treats a null pointer as absent.
    decltype(&::gst_init_check) init_check = nullptr;
    decltype(&::gst_object_get_type) object_get_type = nullptr;
    decltype(&::gst_object_ref_sink) object_ref_sink = nullptr;
    decltype(&::gst_object_unref) object_unref = nullptr;
    decltype(&::gst_mini_object_unref) mini_object_unref = nullptr;
    decltype(&::gst_bin_get_type) bin_get_type = nullptr;
    decltype(&::gst_bin_get_by_name) bin_get_by_name = nullptr;
    decltype(&::gst_bus_pop) bus_pop = nullptr;
    decltype(&::gst_bus_set_flushing) bus_set_flushing = nullptr;
    decltype(&::gst_caps_from_string) caps_from_string = nullptr;
    decltype(&::gst_element_get_type) element_get_type = nullptr;
    decltype(&::gst_element_factory_make) element_factory_make = nullptr;
    decltype(&::gst_element_get_bus) element_get_bus = nullptr;
    decltype(&::gst_element_get_state) element_get_state = nullptr;
    decltype(&::gst_element_set_state) element_set_state = nullptr;
    decltype(&::gst_element_state_get_name) element_state_get_name = nullptr;
    decltype(&::gst_element_query_duration) element_query_duration = nullptr;
    decltype(&::gst_element_query_position) element_query_position = nullptr;
    decltype(&::gst_element_seek_simple) element_seek_simple = nullptr;
    decltype(&::gst_message_parse_buffering) message_parse_buffering = nullptr;
    decltype(&::gst_message_parse_error) message_parse_error = nullptr;
    decltype(&::gst_parse_launch) parse_launch = nullptr;
    decltype(&::gst_bus_set_sync_handler) bus_set_sync_handler = nullptr;
    decltype(&::gst_element_query) element_query = nullptr;
    decltype(&::gst_message_get_structure) message_get_structure = nullptr;
    decltype(&::gst_message_parse_error_details) message_parse_error_details = nullptr;
    decltype(&::gst_query_new_seeking) query_new_seeking = nullptr;
    decltype(&::gst_query_parse_seeking) query_parse_seeking = nullptr;
    decltype(&::gst_structure_has_name) structure_has_name = nullptr;
    decltype(&::gst_structure_get_uint) structure_get_uint = nullptr;
    decltype(&::gst_structure_get_string) structure_get_string = nullptr;
    decltype(&::gst_structure_get_value) structure_get_value = nullptr;
    decltype(&::gst_structure_has_field) structure_has_field = nullptr;
    decltype(&::gst_sample_get_buffer) sample_get_buffer = nullptr;
    decltype(&::gst_sample_get_caps) sample_get_caps = nullptr;
    decltype(&::gst_sample_get_segment) sample_get_segment = nullptr;
    decltype(&::gst_segment_to_stream_time) segment_to_stream_time = nullptr;
    decltype(&::gst_app_sink_get_type) app_sink_get_type = nullptr;
    decltype(&::gst_app_sink_pull_preroll) app_sink_pull_preroll = nullptr;
    decltype(&::gst_app_sink_pull_sample) app_sink_pull_sample = nullptr;
    decltype(&::gst_app_sink_set_callbacks) app_sink_set_callbacks = nullptr;
    decltype(&::gst_video_frame_map) video_frame_map = nullptr;
    decltype(&::gst_video_frame_unmap) video_frame_unmap = nullptr;
    decltype(&::gst_video_info_from_caps) video_info_from_caps = nullptr;
};

// Loaded once, by whichever thread asks first; never unloaded.
const GstFunctions& gst_library()
{
    // Function-local static initialisation runs once even under concurrent first calls: other
    // threads wait for the lambda to return and then share the same table.
    static const GstFunctions functions = [] {
        GstFunctions f;
        // RTLD_NOW resolves each library's own references at load, so a missing dependency fails
        // dlopen here rather than at some later call; RTLD_LOCAL keeps their symbols out of the
        // global scope that later loaded libraries resolve against.
        void* core = dlopen("libgstreamer-1.0.so.0", RTLD_NOW | RTLD_LOCAL);
        void* app = dlopen("libgstapp-1.0.so.0", RTLD_NOW | RTLD_LOCAL);
        void* video = dlopen("libgstvideo-1.0.so.0", RTLD_NOW | RTLD_LOCAL);
        // If any of the three cannot be opened, the table returns with loaded false and every
        // pointer null, and no lookup is tried.
        if (core == nullptr || app == nullptr || video == nullptr) {
            return f;
        }
        // The lookup sits before `&& all` in each line so it still runs after an earlier failure:
        // every symbol that exists is filled in, and all ends false if even one was not found.
        bool all = orvo::load_symbol(core, f.init_check, "gst_init_check");
        all = orvo::load_symbol(core, f.object_get_type, "gst_object_get_type") && all;
        all = orvo::load_symbol(core, f.object_ref_sink, "gst_object_ref_sink") && all;
        all = orvo::load_symbol(core, f.object_unref, "gst_object_unref") && all;
        all = orvo::load_symbol(core, f.mini_object_unref, "gst_mini_object_unref") && all;
        all = orvo::load_symbol(core, f.bin_get_type, "gst_bin_get_type") && all;
        all = orvo::load_symbol(core, f.bin_get_by_name, "gst_bin_get_by_name") && all;
        all = orvo::load_symbol(core, f.bus_pop, "gst_bus_pop") && all;
        all = orvo::load_symbol(core, f.bus_set_flushing, "gst_bus_set_flushing") && all;
        all = orvo::load_symbol(core, f.caps_from_string, "gst_caps_from_string") && all;
        all = orvo::load_symbol(core, f.element_get_type, "gst_element_get_type") && all;
        all = orvo::load_symbol(core, f.element_factory_make, "gst_element_factory_make") && all;
        all = orvo::load_symbol(core, f.element_get_bus, "gst_element_get_bus") && all;
        all = orvo::load_symbol(core, f.element_get_state, "gst_element_get_state") && all;
        all = orvo::load_symbol(core, f.element_set_state, "gst_element_set_state") && all;
        all = orvo::load_symbol(core, f.element_state_get_name, "gst_element_state_get_name") && all;
        all = orvo::load_symbol(core, f.element_query_duration, "gst_element_query_duration") && all;
        all = orvo::load_symbol(core, f.element_query_position, "gst_element_query_position") && all;
        all = orvo::load_symbol(core, f.element_seek_simple, "gst_element_seek_simple") && all;
        all = orvo::load_symbol(core, f.message_parse_buffering, "gst_message_parse_buffering") && all;
        all = orvo::load_symbol(core, f.message_parse_error, "gst_message_parse_error") && all;
        all = orvo::load_symbol(core, f.parse_launch, "gst_parse_launch") && all;
        all = orvo::load_symbol(core, f.bus_set_sync_handler, "gst_bus_set_sync_handler") && all;
        all = orvo::load_symbol(core, f.element_query, "gst_element_query") && all;
        all = orvo::load_symbol(core, f.message_get_structure, "gst_message_get_structure") && all;
        all = orvo::load_symbol(core, f.message_parse_error_details, "gst_message_parse_error_details")
            && all;
        all = orvo::load_symbol(core, f.query_new_seeking, "gst_query_new_seeking") && all;
        all = orvo::load_symbol(core, f.query_parse_seeking, "gst_query_parse_seeking") && all;
        all = orvo::load_symbol(core, f.structure_has_name, "gst_structure_has_name") && all;
        all = orvo::load_symbol(core, f.structure_get_uint, "gst_structure_get_uint") && all;
        all = orvo::load_symbol(core, f.structure_get_string, "gst_structure_get_string") && all;
        all = orvo::load_symbol(core, f.structure_get_value, "gst_structure_get_value") && all;
        all = orvo::load_symbol(core, f.structure_has_field, "gst_structure_has_field") && all;
        all = orvo::load_symbol(core, f.sample_get_buffer, "gst_sample_get_buffer") && all;
        all = orvo::load_symbol(core, f.sample_get_caps, "gst_sample_get_caps") && all;
        all = orvo::load_symbol(core, f.sample_get_segment, "gst_sample_get_segment") && all;
        all = orvo::load_symbol(core, f.segment_to_stream_time, "gst_segment_to_stream_time") && all;
        // The app sink functions are looked up in the app library's handle and the last three in
        // the video library's, each in the handle of the library that defines it.
        all = orvo::load_symbol(app, f.app_sink_get_type, "gst_app_sink_get_type") && all;
        all = orvo::load_symbol(app, f.app_sink_pull_preroll, "gst_app_sink_pull_preroll") && all;
        all = orvo::load_symbol(app, f.app_sink_pull_sample, "gst_app_sink_pull_sample") && all;
        all = orvo::load_symbol(app, f.app_sink_set_callbacks, "gst_app_sink_set_callbacks") && all;
        all = orvo::load_symbol(video, f.video_frame_map, "gst_video_frame_map") && all;
        all = orvo::load_symbol(video, f.video_frame_unmap, "gst_video_frame_unmap") && all;
        all = orvo::load_symbol(video, f.video_info_from_caps, "gst_video_info_from_caps") && all;
        // Marking loaded only after the full pass means a partial table is never reported as
        // usable.
        f.loaded = all;
        return f;
    }();
    return functions;
}

// Calls the loaded function; every caller runs after a successful `gst_init_check`, so
// the loaded table is complete there. A zero result stands in should one be missing.
template<typename F, typename... Args> auto forward(F function, Args... args) -> decltype(function(args...))
{
    using Result = decltype(function(args...));
    // Reached with a missing pointer, for example a forwarder called after a failed load: a GType
    // comes back as 0, a pointer as nullptr, a gboolean as FALSE, and a void call does nothing.
    if (function == nullptr) {
        if constexpr (std::is_void_v<Result>) {
            return;
        } else {
            // Value-initialising the result type gives zero for the integers, enums and pointers
            // these functions return.
            return Result {};
        }
    }
    // Arguments are taken by value and passed on unchanged; every one here is a pointer or a plain
    // value.
    return function(args...);
}

} // namespace

// Replaces the library's entry point: its first call triggers loading, and a failed load comes
// back through the usual GError out-parameter and FALSE, so callers need no separate check.
gboolean gst_init_check(int* argc, char*** argv, GError** error)
{
    const auto& f = gst_library();
    if (!f.loaded) {
        // g_set_error_literal does nothing with a null error pointer, so such a caller sees only
        // FALSE; the GLib calls here are made directly, not through the table.
        g_set_error_literal(error, g_quark_from_static_string("orvo-gstreamer"), 0,
            "the GStreamer libraries (libgstreamer-1.0, libgstapp-1.0, libgstvideo-1.0) could not be loaded");
        return FALSE;
    }
    // A true loaded guarantees init_check is non-null, so it is called without forward.
    return f.init_check(argc, argv, error);
}

// Forwarders returning a GType yield 0, G_TYPE_INVALID, when the pointer is missing.
GType gst_object_get_type()
{
    return forward(gst_library().object_get_type);
}

// adopt_element in gst_handles.hpp sinks new elements through this; with the function missing it
// returns nullptr.
gpointer gst_object_ref_sink(gpointer object)
{
    return forward(gst_library().object_ref_sink, object);
}

// GstObjectUnref ends here, so every GstObjectPtr release reaches the loaded library.
void gst_object_unref(gpointer object)
{
    forward(gst_library().object_unref, object);
}

void gst_mini_object_unref(GstMiniObject* object)
{
    forward(gst_library().mini_object_unref, object);
}

GType gst_bin_get_type()
{
    return forward(gst_library().bin_get_type);
}

// The returned element carries a reference for the caller, which suits a GstObjectPtr; a missing
// function or unknown name gives nullptr.
GstElement* gst_bin_get_by_name(GstBin* bin, const gchar* name)
{
    return forward(gst_library().bin_get_by_name, bin, name);
}

// Returns a message the caller owns, or nullptr when the bus is empty or the function is missing.
GstMessage* gst_bus_pop(GstBus* bus)
{
    return forward(gst_library().bus_pop, bus);
}

void gst_bus_set_flushing(GstBus* bus, gboolean flushing)
{
    forward(gst_library().bus_set_flushing, bus, flushing);
}

GstCaps* gst_caps_from_string(const gchar* text)
{
    return forward(gst_library().caps_from_string, text);
}

// Type-checked casts such as GST_ELEMENT, used in adopt_element, can call this to get the element
// type.
GType gst_element_get_type()
{
    return forward(gst_library().element_get_type);
}

GstElement* gst_element_factory_make(const gchar* factory_name, const gchar* name)
{
    return forward(gst_library().element_factory_make, factory_name, name);
}

GstBus* gst_element_get_bus(GstElement* element)
{
    return forward(gst_library().element_get_bus, element);
}

GstStateChangeReturn gst_element_get_state(
    GstElement* element, GstState* state, GstState* pending, GstClockTime timeout)
{
    return forward(gst_library().element_get_state, element, state, pending, timeout);
}

// With the function missing this reports 0, GST_STATE_CHANGE_FAILURE, so callers see a failed
// change rather than success.
GstStateChangeReturn gst_element_set_state(GstElement* element, GstState state)
{
    return forward(gst_library().element_set_state, element, state);
}

const gchar* gst_element_state_get_name(GstState state)
{
    return forward(gst_library().element_state_get_name, state);
}

// When the function is missing this returns FALSE and leaves *duration unwritten, as does the
// position query below.
gboolean gst_element_query_duration(GstElement* element, GstFormat format, gint64* duration)
{
    return forward(gst_library().element_query_duration, element, format, duration);
}

gboolean gst_element_query_position(GstElement* element, GstFormat format, gint64* position)
{
    return forward(gst_library().element_query_position, element, format, position);
}

gboolean gst_element_seek_simple(GstElement* element, GstFormat format, GstSeekFlags flags, gint64 position)
{
    return forward(gst_library().element_seek_simple, element, format, flags, position);
}

// The void parsers below write nothing to their out-parameters when the function is missing, so
// those keep whatever value the caller gave them.
void gst_message_parse_buffering(GstMessage* message, gint* percent)
{
    forward(gst_library().message_parse_buffering, message, percent);
}

void gst_message_parse_error(GstMessage* message, GError** error, gchar** debug)
{
    forward(gst_library().message_parse_error, message, error, debug);
}

// With the function missing this returns nullptr and *error is left as it was.
GstElement* gst_parse_launch(const gchar* description, GError** error)
{
    return forward(gst_library().parse_launch, description, error);
}

// The handler is invoked on whichever thread posts each message, not from a main loop.
void gst_bus_set_sync_handler(GstBus* bus, GstBusSyncHandler func, gpointer user_data, GDestroyNotify notify)
{
    forward(gst_library().bus_set_sync_handler, bus, func, user_data, notify);
}

gboolean gst_element_query(GstElement* element, GstQuery* query)
{
    return forward(gst_library().element_query, element, query);
}

const GstStructure* gst_message_get_structure(GstMessage* message)
{
    return forward(gst_library().message_get_structure, message);
}

void gst_message_parse_error_details(GstMessage* message, const GstStructure** structure)
{
    forward(gst_library().message_parse_error_details, message, structure);
}

// Returns a new query the caller must unref, or nullptr when the function is missing.
GstQuery* gst_query_new_seeking(GstFormat format)
{
    return forward(gst_library().query_new_seeking, format);
}

void gst_query_parse_seeking(
    GstQuery* query, GstFormat* format, gboolean* seekable, gint64* segment_start, gint64* segment_end)
{
    forward(gst_library().query_parse_seeking, query, format, seekable, segment_start, segment_end);
}

gboolean gst_structure_has_name(const GstStructure* structure, const gchar* name)
{
    return forward(gst_library().structure_has_name, structure, name);
}

gboolean gst_structure_get_uint(const GstStructure* structure, const gchar* fieldname, guint* value)
{
    return forward(gst_library().structure_get_uint, structure, fieldname, value);
}

// The string belongs to the structure and lives only as long as it.
const gchar* gst_structure_get_string(const GstStructure* structure, const gchar* fieldname)
{
    return forward(gst_library().structure_get_string, structure, fieldname);
}

const GValue* gst_structure_get_value(const GstStructure* structure, const gchar* fieldname)
{
    return forward(gst_library().structure_get_value, structure, fieldname);
}

gboolean gst_structure_has_field(const GstStructure* structure, const gchar* fieldname)
{
    return forward(gst_library().structure_has_field, structure, fieldname);
}

GstBuffer* gst_sample_get_buffer(GstSample* sample)
{
    return forward(gst_library().sample_get_buffer, sample);
}

GstCaps* gst_sample_get_caps(GstSample* sample)
{
    return forward(gst_library().sample_get_caps, sample);
}

GstSegment* gst_sample_get_segment(GstSample* sample)
{
    return forward(gst_library().sample_get_segment, sample);
}

// With the function missing this returns 0, not GST_CLOCK_TIME_NONE, so a missing table reads as
// time zero.
guint64 gst_segment_to_stream_time(const GstSegment* segment, GstFormat format, guint64 position)
{
    return forward(gst_library().segment_to_stream_time, segment, format, position);
}

GType gst_app_sink_get_type()
{
    return forward(gst_library().app_sink_get_type);
}

// Both pulls hand back a sample the caller owns, matching GstSamplePtr, or nullptr at end of
// stream or when the function is missing.
GstSample* gst_app_sink_pull_preroll(GstAppSink* sink)
{
    return forward(gst_library().app_sink_pull_preroll, sink);
}

GstSample* gst_app_sink_pull_sample(GstAppSink* sink)
{
    return forward(gst_library().app_sink_pull_sample, sink);
}

void gst_app_sink_set_callbacks(
    GstAppSink* sink, GstAppSinkCallbacks* callbacks, gpointer user_data, GDestroyNotify notify)
{
    forward(gst_library().app_sink_set_callbacks, sink, callbacks, user_data, notify);
}

// Returns FALSE without mapping when the function is missing, the same result a failed map gives.
gboolean gst_video_frame_map(
    GstVideoFrame* frame, const GstVideoInfo* info, GstBuffer* buffer, GstMapFlags flags)
{
    return forward(gst_library().video_frame_map, frame, info, buffer, flags);
}

void gst_video_frame_unmap(GstVideoFrame* frame)
{
    forward(gst_library().video_frame_unmap, frame);
}

// Returns FALSE and leaves info unfilled when the function is missing.
gboolean gst_video_info_from_caps(GstVideoInfo* info, const GstCaps* caps)
{
    return forward(gst_library().video_info_from_caps, info, caps);
}
