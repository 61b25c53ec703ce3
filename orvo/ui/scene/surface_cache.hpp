#pragma once

#include "orvo/ui/scene/cairo_handles.hpp"
#include "orvo/ui/scene/surface_key.hpp"

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <list>
#include <unordered_map>

namespace orvo_ui::scene {

// Pictures that are costly to rasterise (gradients and scaled images under rounded
// clips) kept as ready image surfaces, so that a later frame draws them with one plain
// copy. Bounded by the bytes of pixels it holds; the least recently used entries go
// first. Use on the UI thread only.
class SurfaceCache {
public:
    static constexpr std::size_t kDefaultCapacityBytes = std::size_t {24} << 20;

    explicit SurfaceCache(std::size_t capacity_bytes = kDefaultCapacityBytes)
        : capacity_bytes_(capacity_bytes)
    { }

    SurfaceCache(const SurfaceCache&) = delete;
    SurfaceCache& operator=(const SurfaceCache&) = delete;

    // Starts a frame. Misses are remembered for this frame and the next one only.
    void begin_frame();
    // The surface stored under the key, or null. A hit makes the entry the most recently
    // used. The surface stays valid until the next insert or clear.
    cairo_surface_t* find(const SurfaceKey& key);
    // Records a miss of the key and tells whether the key also missed in the previous
    // frame, so that the picture is worth rasterising into the cache. A picture that is
    // not drawn the same way two frames in a row, such as one that moves by a fraction
    // of a pixel every frame during a kinetic scroll, is better drawn directly.
    bool note_miss(const SurfaceKey& key);
    // Stores an image surface under the key, replacing one stored under the same key and
    // dropping the least recently used entries to stay within the capacity. A key that
    // names another surface by an address passes that surface as `pinned`: the cache
    // holds a reference to it so that the address is not reused while the entry lives, and
    // counts its pixels with the entry's. An entry larger than the whole capacity is not
    // stored; returns whether it was.
    bool insert(SurfaceKey key, CairoSurfacePtr surface, CairoSurfacePtr pinned = {});
    void clear();

    std::size_t size() const { return entries_.size(); }
    std::size_t bytes() const { return bytes_; }
    std::size_t capacity_bytes() const { return capacity_bytes_; }
    std::uint64_t hits() const { return hits_; }
    std::uint64_t misses() const { return misses_; }

private:
    struct Entry {
        CairoSurfacePtr surface;
        CairoSurfacePtr pinned;
        std::size_t bytes = 0;
        std::list<const SurfaceKey*>::iterator age;
    };
    using Map = std::unordered_map<SurfaceKey, Entry, SurfaceKey::Hasher>;

    void erase(Map::iterator it);

    std::size_t capacity_bytes_;
    std::size_t bytes_ = 0;
    Map entries_;
    std::list<const SurfaceKey*> ages_; // keys inside entries_, most recently used first
    std::unordered_map<std::size_t, std::uint64_t> missed_; // key hash to the frame of its last miss
    std::uint64_t frame_ = 1;
    std::uint64_t hits_ = 0;
    std::uint64_t misses_ = 0;
};

} // namespace orvo_ui::scene
