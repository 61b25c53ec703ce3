#pragma once

// jpeglib.h expects size_t and FILE to be declared before it.
// clang-format off
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>
// clang-format on

namespace orvo::media {

// The libjpeg functions the decoder calls, from the library loaded with dlopen the first
// time a JPEG picture is decoded rather than at exec.
struct JpegLibrary {
    decltype(&::jpeg_std_error) std_error = nullptr;
    decltype(&::jpeg_CreateDecompress) create_decompress = nullptr;
    decltype(&::jpeg_destroy_decompress) destroy_decompress = nullptr;
    decltype(&::jpeg_mem_src) mem_src = nullptr;
    decltype(&::jpeg_read_header) read_header = nullptr;
    decltype(&::jpeg_start_decompress) start_decompress = nullptr;
    decltype(&::jpeg_read_scanlines) read_scanlines = nullptr;
    decltype(&::jpeg_finish_decompress) finish_decompress = nullptr;
};

// Loads the library once, whichever thread asks first, and keeps it for the program's life.
// Null when it cannot be loaded or lacks a function. A worker that asks while the window
// waits for its first frame waits for that frame first (two seconds at most).
[[nodiscard]] const JpegLibrary* jpeg_library();

} // namespace orvo::media
