// image_probe FILE
//
// Decodes FILE in a process of its own, as the program would. Prints "ok <width>x<height>"
// and exits 0, or prints "error <text>" and exits 1. Lets tests decode with the picture
// libraries swapped through LD_LIBRARY_PATH, which only a fresh process picks up.
#include "orvo/media/image_decode.hpp"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: image_probe FILE\n", stderr);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<std::uint8_t> bytes {
        std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const auto image = orvo::media::decode_image(bytes);
    if (!image) {
        std::printf("error %s\n", image.error().message.c_str());
        return 1;
    }
    std::printf("ok %dx%d\n", image->width, image->height);
    return 0;
}
