/*
 * Resolves the libwebp decoding functions once, through a function-local static, so C++ runs the
 * initialisation a single time even when several threads call in. Every caller then gets the same
 * cached result.
 */
#include "orvo/media/webp_library.hpp"

#include "orvo/runtime/library_symbol.hpp"

#include <optional>

namespace orvo::media {

const WebpLibrary* webp_library()
{
    static const std::optional<WebpLibrary> library = []() -> std::optional<WebpLibrary> {
        void* handle = orvo::open_library_after_first_frame("libwebp.so.7");
        if (handle == nullptr) {
            return std::nullopt;
        }
        WebpLibrary f;
        bool all = orvo::load_symbol(handle, f.init_decoder_config, "WebPInitDecoderConfigInternal");
        // Putting `&& all` last means every lookup is still tried after one fails. Any single
        // failure still makes the whole library null.
        all = orvo::load_symbol(handle, f.get_features, "WebPGetFeaturesInternal") && all;
        all = orvo::load_symbol(handle, f.decode, "WebPDecode") && all;
        all = orvo::load_symbol(handle, f.free_dec_buffer, "WebPFreeDecBuffer") && all;
        if (!all) {
            return std::nullopt;
        }
        return f;
    }();
    return library ? &*library : nullptr;
}

} // namespace orvo::media
