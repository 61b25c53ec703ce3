// Leaks one object on purpose, so that the sanitizer build shows its leak checker still sees
// objects made through Pango and GStreamer with the project's suppressions in force:
//   leak_canary none          goes through the same initialisations and frees what it made;
//                             it must end without a leak report
//   leak_canary pango-layout  leaves one PangoLayout behind; it must be reported
//   leak_canary gst-element   leaves one GStreamer element behind; it must be reported
// The objects are made on a thread that has ended before the check runs, so that no stale
// copy of a pointer on a live stack can keep them reachable.

#include <gst/gst.h>
#include <pango/pangocairo.h>

#include <cstdio>
#include <string_view>
#include <thread>

namespace {

void lay_out_text(bool leak)
{
    PangoContext* context = pango_font_map_create_context(pango_cairo_font_map_get_default());
    PangoLayout* layout = pango_layout_new(context);
    pango_layout_set_text(layout, "Lume leak check", -1);
    int width = 0;
    int height = 0;
    pango_layout_get_pixel_size(layout, &width, &height);
    g_object_unref(context);
    if (!leak)
        g_object_unref(layout);
}

void make_element(bool leak)
{
    GstElement* sink = gst_element_factory_make("fakesink", nullptr);
    if (sink != nullptr && !leak)
        gst_object_unref(sink);
}

} // namespace

int main(int argc, char** argv)
{
    const std::string_view mode = argc > 1 ? argv[1] : "none";
    if (mode != "none" && mode != "pango-layout" && mode != "gst-element") {
        std::fprintf(stderr, "usage: leak_canary none|pango-layout|gst-element\n");
        return 2;
    }
    gst_init(nullptr, nullptr);
    std::thread worker([mode] {
        lay_out_text(mode == "pango-layout");
        make_element(mode == "gst-element");
    });
    worker.join();
    return 0;
}
