// Waits for a rectangle of a window to change and says when it did, to the microsecond:
// reads the rectangle once, prints "ready", then reads it again every millisecond. Used by
// bench/idle_window_pickup.sh, where a screenshot tool's start-up would blur the figure.
//
//     region_change WINDOW X Y WIDTH HEIGHT TIMEOUT_MS
//
// Prints the wall-clock time of the first read that differs (microseconds since the Unix
// epoch) and exits 0; exits 1 when nothing changed within TIMEOUT_MS, 2 on bad arguments or
// no display.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

std::vector<char> read_region(Display* display, Window window, int x, int y, unsigned width, unsigned height)
{
    XImage* image = XGetImage(display, window, x, y, width, height, AllPlanes, ZPixmap);
    if (image == nullptr) {
        return {};
    }
    const auto size = static_cast<std::size_t>(image->bytes_per_line) * image->height;
    std::vector<char> pixels(image->data, image->data + size);
    XDestroyImage(image);
    return pixels;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 7) {
        std::fprintf(stderr, "usage: region_change WINDOW X Y WIDTH HEIGHT TIMEOUT_MS\n");
        return 2;
    }
    const auto window = static_cast<Window>(std::strtoul(argv[1], nullptr, 0));
    const int x = std::atoi(argv[2]);
    const int y = std::atoi(argv[3]);
    const auto width = static_cast<unsigned>(std::atoi(argv[4]));
    const auto height = static_cast<unsigned>(std::atoi(argv[5]));
    const auto timeout = std::chrono::milliseconds(std::atol(argv[6]));
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "no display\n");
        return 2;
    }
    const auto before = read_region(display, window, x, y, width, height);
    if (before.empty()) {
        std::fprintf(stderr, "could not read the window\n");
        return 2;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        const auto now = std::chrono::system_clock::now();
        if (read_region(display, window, x, y, width, height) != before) {
            std::printf("%lld\n",
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count()));
            return 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return 1;
}
