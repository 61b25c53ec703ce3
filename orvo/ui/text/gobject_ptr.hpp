#pragma once

#include <glib-object.h>

#include <utility>

namespace orvo_ui::text {

// Owns one reference to a GObject (a Pango context, layout or font map).
template<class T> class GObjectPtr {
public:
    GObjectPtr() = default;
    // Takes over a reference the caller owns, such as one a *_new function returned.
    explicit GObjectPtr(T* owned)
        : ptr_(owned)
    { }
    GObjectPtr(const GObjectPtr& other)
        : ptr_(other.ptr_)
    {
        if (ptr_) {
            g_object_ref(ptr_);
        }
    }
    GObjectPtr(GObjectPtr&& other) noexcept
        : ptr_(std::exchange(other.ptr_, nullptr))
    { }
    GObjectPtr& operator=(GObjectPtr other) noexcept
    {
        std::swap(ptr_, other.ptr_);
        return *this;
    }
    ~GObjectPtr()
    {
        if (ptr_) {
            g_object_unref(ptr_);
        }
    }

    T* get() const { return ptr_; }
    explicit operator bool() const { return ptr_ != nullptr; }

private:
    T* ptr_ = nullptr;
};

} // namespace orvo_ui::text
