/*
 * Resolves libjpeg's decompression functions once into a table that the JPEG decoder calls
 * through.
 */
#include "orvo/media/jpeg_library.hpp"

#include "orvo/runtime/library_symbol.hpp"

#include <optional>

namespace orvo::media {

const JpegLibrary* jpeg_library()
{
    // A function-local static is initialised once, even when several threads call at the same
    // time; later calls reuse the result.
    static const std::optional<JpegLibrary> library = []() -> std::optional<JpegLibrary> {
        void* handle = orvo::open_library_after_first_frame("libjpeg.so.62");
        if (handle == nullptr) {
            return std::nullopt;
        }
        JpegLibrary f;
        // Each symbol is looked up even after an earlier one failed, because the lookup comes
        // before "&& all"; any miss makes the whole table null.
        bool all = orvo::load_symbol(handle, f.std_error, "jpeg_std_error");
        all = orvo::load_symbol(handle, f.create_decompress, "jpeg_CreateDecompress") && all;
        all = orvo::load_symbol(handle, f.destroy_decompress, "jpeg_destroy_decompress") && all;
        all = orvo::load_symbol(handle, f.mem_src, "jpeg_mem_src") && all;
        all = orvo::load_symbol(handle, f.read_header, "jpeg_read_header") && all;
        all = orvo::load_symbol(handle, f.start_decompress, "jpeg_start_decompress") && all;
        all = orvo::load_symbol(handle, f.read_scanlines, "jpeg_read_scanlines") && all;
        all = orvo::load_symbol(handle, f.finish_decompress, "jpeg_finish_decompress") && all;
        if (!all) {
            return std::nullopt;
        }
        return f;
    }();
    return library ? &*library : nullptr;
}

} // namespace orvo::media
