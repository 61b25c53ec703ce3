/*
 * Gives content-widget tests a PNG of one solid colour and an image store that serves it for one
 * URL while counting every fetch, so a test can tell whether, and how often, widgets asked the
 * store for a picture.
 */
#pragma once

#include "orvo/media/image_store.hpp"

#include <cairo.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace content_test {

// A PNG file of one solid opaque colour, made by Cairo.
inline std::vector<std::uint8_t> solid_png(int width, int height, double r, double g, double b)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, r, g, b);
    cairo_paint(cr);
    cairo_destroy(cr);
    std::vector<std::uint8_t> bytes;
    // Cairo hands the encoded PNG over in chunks; the callback appends each one to the vector
    // passed as the closure, so the whole file ends up in bytes before the surface is destroyed.
    cairo_surface_write_to_png_stream(
        surface,
        [](void* closure, const unsigned char* data, unsigned int length) {
            auto* out = static_cast<std::vector<std::uint8_t>*>(closure);
            out->insert(out->end(), data, data + length);
            return CAIRO_STATUS_SUCCESS;
        },
        &bytes);
    cairo_surface_destroy(surface);
    return bytes;
}

// An image store whose fetcher answers one URL with a picture and counts every fetch.
struct PictureStore {
    static constexpr const char* kUrl = "https://img.test/picture.png";

    // The counter is a shared pointer copied into the fetcher, so the test reads the very counter
    // the store's fetcher raises.
    explicit PictureStore(std::vector<std::uint8_t> png)
        : fetches(std::make_shared<std::atomic<int>>(0))
    {
        store = std::make_shared<orvo::media::ImageStore>(
            [png = std::move(png), fetches = fetches](
                const std::string& url) -> std::optional<std::vector<std::uint8_t>> {
                // Counted before the URL check, so a fetch of an unknown URL also counts.
                ++*fetches;
                if (url != kUrl) {
                    return std::nullopt;
                }
                return png;
            });
    }

    std::shared_ptr<std::atomic<int>> fetches;
    std::shared_ptr<orvo::media::ImageStore> store;
};

} // namespace content_test
