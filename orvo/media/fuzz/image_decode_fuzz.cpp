// libFuzzer target: the picture decoders, behind the image store's checks, turn arbitrary
// bytes into an error or a picture within the limits, in premultiplied BGRA.

#include "orvo/media/image_decode.hpp"
#include "orvo/media/image_store.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace orvo::media;
    const ImageStoreOptions options;
    if (size > options.max_body_bytes) {
        return 0;
    }
    // The store's limits, with a smaller pixel cap: a picture of millions of pixels takes
    // seconds to decode under the sanitizers and would leave the fuzzer no time to explore.
    DecodeLimits limits = options.decode_limits;
    limits.max_pixels = 1 << 18;
    const auto image = decode_image(std::span(data, size), limits);
    if (!image) {
        return 0;
    }
    if (image->width < 1 || image->height < 1 || image->width > limits.max_side
        || image->height > limits.max_side || std::int64_t {image->width} * image->height > limits.max_pixels
        || image->byte_size()
            != static_cast<std::size_t>(image->stride()) * static_cast<std::size_t>(image->height)) {
        std::abort();
    }
    // Premultiplied: no colour exceeds its pixel's alpha.
    for (std::size_t at = 0; at < image->byte_size(); at += 4) {
        const auto alpha = image->pixels[at + 3];
        if (image->pixels[at] > alpha || image->pixels[at + 1] > alpha || image->pixels[at + 2] > alpha) {
            std::abort();
        }
    }
    return 0;
}
