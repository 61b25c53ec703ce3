/*
 * Wraps cairo's reference-counted objects for scope-based cleanup: the deleters let unique_ptr
 * drop exactly one reference, and CairoSave pairs cairo_save with cairo_restore.
 */
#pragma once

#include <cairo.h>

#include <memory>

namespace orvo_ui::scene {

struct CairoSurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct CairoContextDeleter {
    void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
struct CairoPatternDeleter {
    void operator()(cairo_pattern_t* p) const { cairo_pattern_destroy(p); }
};

// Owners of one reference to a cairo object.
using CairoSurfacePtr = std::unique_ptr<cairo_surface_t, CairoSurfaceDeleter>;
using CairoContextPtr = std::unique_ptr<cairo_t, CairoContextDeleter>;
using CairoPatternPtr = std::unique_ptr<cairo_pattern_t, CairoPatternDeleter>;

// Restores the context's state when leaving a scope.
class CairoSave {
public:
    // The context must outlive the guard, which restores it in its destructor.
    explicit CairoSave(cairo_t* cr)
        : cr_(cr)
    {
        cairo_save(cr_);
    }
    ~CairoSave() { cairo_restore(cr_); }
    // Copying would run cairo_restore twice for one save and unbalance the context's state stack.
    CairoSave(const CairoSave&) = delete;
    CairoSave& operator=(const CairoSave&) = delete;

private:
    cairo_t* cr_;
};

} // namespace orvo_ui::scene
