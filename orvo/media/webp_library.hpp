#pragma once

#include <webp/decode.h>

namespace orvo::media {

// The libwebp functions the decoder calls, from the library loaded with dlopen the first
// time a WebP picture is decoded rather than at exec. The header's inline functions
// `WebPInitDecoderConfig` and `WebPGetFeatures` call the two `Internal` ones with the ABI
// version the decoder was built against.
struct WebpLibrary {
    decltype(&::WebPInitDecoderConfigInternal) init_decoder_config = nullptr;
    decltype(&::WebPGetFeaturesInternal) get_features = nullptr;
    decltype(&::WebPDecode) decode = nullptr;
    decltype(&::WebPFreeDecBuffer) free_dec_buffer = nullptr;
};

// Loads the library once, whichever thread asks first, and keeps it for the program's life.
// Null when it cannot be loaded or lacks a function. A worker that asks while the window
// waits for its first frame waits for that frame first (two seconds at most).
[[nodiscard]] const WebpLibrary* webp_library();

} // namespace orvo::media
