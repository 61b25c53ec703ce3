#include "orvo/media/webp_library.hpp"

#include "orvo/runtime/first_frame_gate.hpp"
#include "orvo/runtime/library_symbol.hpp"

#include <dlfcn.h>

#include <optional>

namespace orvo::media {

const WebpLibrary* webp_library()
{
    static const std::optional<WebpLibrary> library = []() -> std::optional<WebpLibrary> {
        orvo::wait_for_first_frame(std::chrono::seconds(2));
        void* handle = dlopen("libwebp.so.7", RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            return std::nullopt;
        }
        WebpLibrary f;
        bool all = orvo::load_symbol(handle, f.init_decoder_config, "WebPInitDecoderConfigInternal");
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
