/*
 * Keeps rasterised image surfaces in a byte-bounded cache with least-recently-used eviction, and
 * tracks per-frame misses so a picture is cached only after it misses in two frames in a row.
 * `entries_` owns the surfaces, and `ages_` orders pointers to their keys from most to least
 * recently used. `bytes_` is the sum of every entry's counted bytes. `begin_frame` must advance
 * `frame_` once per frame for the miss test in `note_miss` to work.
 */
#include "orvo/ui/scene/surface_cache.hpp"

namespace orvo_ui::scene {

namespace {

std::size_t bytes_of(cairo_surface_t* surface)
{
    return static_cast<std::size_t>(cairo_image_surface_get_stride(surface))
        * static_cast<std::size_t>(cairo_image_surface_get_height(surface));
}

} // namespace

void SurfaceCache::begin_frame()
{
    ++frame_;
    // Keeps misses from this frame and the previous one. With `frame_` now 7, a miss at 5 goes (6
    // < 7), and a miss at 6 stays.
    std::erase_if(missed_, [this](const auto& miss) { return miss.second + 1 < frame_; });
}

bool SurfaceCache::note_miss(const SurfaceKey& key)
{
    const auto [it, first] = missed_.try_emplace(key.hash(), frame_);
    if (first) {
        return false;
    }
    // A miss at 6 seen again at 7 answers true. A second miss within the same frame answers false.
    const bool missed_last_frame = it->second + 1 == frame_;
    it->second = frame_;
    return missed_last_frame;
}

cairo_surface_t* SurfaceCache::find(const SurfaceKey& key)
{
    const auto found = entries_.find(key);
    if (found == entries_.end()) {
        ++misses_;
        return nullptr;
    }
    ++hits_;
    // `splice` moves the node to the front without invalidating the iterator held in `age`.
    ages_.splice(ages_.begin(), ages_, found->second.age);
    return found->second.surface.get();
}

bool SurfaceCache::insert(SurfaceKey key, CairoSurfacePtr surface, CairoSurfacePtr pinned)
{
    // Only image surfaces are taken, because `bytes_of` reads an image surface's stride and
    // height.
    if (!surface || cairo_surface_get_type(surface.get()) != CAIRO_SURFACE_TYPE_IMAGE) {
        return false;
    }
    // What the entry keeps alive counts, the pinned picture included: a picture made anew
    // for every frame or build would otherwise hold memory beyond the bound.
    std::size_t bytes = bytes_of(surface.get());
    if (pinned && cairo_surface_get_type(pinned.get()) == CAIRO_SURFACE_TYPE_IMAGE) {
        bytes += bytes_of(pinned.get());
    }
    if (bytes > capacity_bytes_) {
        return false;
    }
    if (const auto old = entries_.find(key); old != entries_.end()) {
        erase(old);
    }
    // The entry is at most the capacity, so this loop always makes room before `ages_` runs out.
    while (bytes_ + bytes > capacity_bytes_ && !ages_.empty()) {
        erase(entries_.find(*ages_.back()));
    }
    auto [it, inserted]
        = entries_.emplace(std::move(key), Entry {std::move(surface), std::move(pinned), bytes, {}});
    (void)inserted;
    // Points at the key inside the map node, which stays at one address until the entry is erased,
    // even across rehashing.
    ages_.push_front(&it->first);
    it->second.age = ages_.begin();
    bytes_ += bytes;
    return true;
}

void SurfaceCache::erase(Map::iterator it)
{
    bytes_ -= it->second.bytes;
    ages_.erase(it->second.age);
    entries_.erase(it);
}

void SurfaceCache::clear()
{
    entries_.clear();
    ages_.clear();
    // The hit and miss counters and `frame_` are kept.
    missed_.clear();
    bytes_ = 0;
}

} // namespace orvo_ui::scene
