#include "orvo/ui/scene/image.hpp"

#include "orvo/runtime/named_thread.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <sys/mman.h>
#include <thread>
#include <vector>

namespace orvo_ui::scene {

namespace {

std::shared_ptr<cairo_surface_t> share(cairo_surface_t* owned)
{
    return std::shared_ptr<cairo_surface_t>(owned, cairo_surface_destroy);
}

// A new ARGB32 surface, all transparent.
std::expected<cairo_surface_t*, ImageError> new_surface(int width, int height)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return std::unexpected(ImageError {fmt::format("cannot allocate a {}x{} image", width, height)});
    }
    return surface;
}

// Pixels mapped straight from the kernel, unmapped when their surface is destroyed.
struct MappedPixels {
    void* data = nullptr;
    std::size_t size = 0;
};

const cairo_user_data_key_t kMappedPixels {};

void unmap_pixels(void* mapped)
{
    auto* pixels = static_cast<MappedPixels*>(mapped);
    munmap(pixels->data, pixels->size);
    delete pixels;
}

// A new ARGB32 surface, all transparent, whose pixels nobody has touched yet: pages fresh
// from the kernel read as zero, so making it costs no page faults; they fall on the thread
// that paints it. A surface from the heap is zeroed, a page fault per page, by its maker.
std::expected<cairo_surface_t*, ImageError> new_untouched_surface(int width, int height)
{
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
    if (stride <= 0) {
        return new_surface(width, height);
    }
    const std::size_t size = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
    void* data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (data == MAP_FAILED) {
        return new_surface(width, height);
    }
    auto* mapped = new MappedPixels {data, size};
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        static_cast<unsigned char*>(data), CAIRO_FORMAT_ARGB32, width, height, stride);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS
        || cairo_surface_set_user_data(surface, &kMappedPixels, mapped, unmap_pixels)
            != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        unmap_pixels(mapped);
        return new_surface(width, height);
    }
    return surface;
}

} // namespace

struct Image::Painting {
    Painting(cairo_surface_t* surface, Painter paint)
        : surface(surface)
        , paint(std::move(paint))
    { }
    Painting(const Painting&) = delete;
    Painting& operator=(const Painting&) = delete;
    ~Painting() { cairo_surface_destroy(surface); }

    // Paints the picture unless someone already has or is at it; returns at once then.
    void paint_if_untaken()
    {
        {
            const std::scoped_lock lock(mutex);
            if (state != State::waiting) {
                return;
            }
            state = State::painting;
        }
        run();
    }

    // Returns once the picture is painted, painting it here if nobody has begun.
    void wait()
    {
        std::unique_lock lock(mutex);
        if (state == State::waiting) {
            state = State::painting;
            lock.unlock();
            run();
            return;
        }
        painted.wait(lock, [this] { return state == State::done; });
    }

private:
    void run()
    {
        paint(surface);
        cairo_surface_flush(surface);
        paint = nullptr; // what the painter owns goes with the painting
        {
            const std::scoped_lock lock(mutex);
            state = State::done;
        }
        painted.notify_all();
    }

    enum class State { waiting, painting, done };
    cairo_surface_t* surface; // a reference of its own
    Painter paint;
    std::mutex mutex;
    std::condition_variable painted;
    State state = State::waiting;
};

namespace {

// The few threads ("orvo-picture") that paint pictures aside, started on the first picture
// and joined when the program ends. A queued painting is held weakly: a picture let go
// before its turn is dropped unpainted, and one whose turn never comes (the painters ended)
// is painted by its first reader.
class PicturePainters {
public:
    static PicturePainters& instance()
    {
        static PicturePainters painters;
        return painters;
    }

    PicturePainters(const PicturePainters&) = delete;
    PicturePainters& operator=(const PicturePainters&) = delete;

    ~PicturePainters()
    {
        {
            const std::scoped_lock lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (std::thread& thread : threads_) {
            thread.join();
        }
    }

    // False when no painter could be started: the caller paints the picture itself.
    bool queue(const std::shared_ptr<Image::Painting>& painting)
    {
        {
            const std::scoped_lock lock(mutex_);
            if (stopping_) {
                return false;
            }
            if (threads_.size() < kThreads && idle_ <= queue_.size()) {
                auto thread = orvo::spawn_named("orvo-picture", [this] { work(); });
                if (thread) {
                    threads_.push_back(std::move(*thread));
                } else if (threads_.empty()) {
                    return false;
                }
            }
            queue_.push_back(painting);
        }
        wake_.notify_one();
        return true;
    }

private:
    // Enough to paint a page's placeholders side by side without crowding the UI thread.
    static constexpr std::size_t kThreads = 3;

    PicturePainters() = default;

    void work()
    {
        std::unique_lock lock(mutex_);
        while (true) {
            ++idle_;
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            --idle_;
            if (stopping_) {
                return;
            }
            std::weak_ptr<Image::Painting> next = std::move(queue_.front());
            queue_.pop_front();
            lock.unlock();
            if (auto painting = next.lock()) {
                painting->paint_if_untaken();
            }
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::weak_ptr<Image::Painting>> queue_;
    std::vector<std::thread> threads_;
    std::size_t idle_ = 0;
    bool stopping_ = false;
};

} // namespace

std::expected<Image, ImageError> Image::from_rgba(int width, int height, std::span<const std::uint8_t> rgba)
{
    if (width <= 0 || height <= 0) {
        return std::unexpected(ImageError {fmt::format("image size {}x{} is empty", width, height)});
    }
    const std::size_t expected = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    if (rgba.size() != expected) {
        return std::unexpected(ImageError {
            fmt::format("{}x{} RGBA image needs {} bytes, got {}", width, height, expected, rgba.size())});
    }
    auto made = new_surface(width, height);
    if (!made) {
        return std::unexpected(made.error());
    }
    cairo_surface_t* surface = *made;
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* p = rgba.data() + (static_cast<std::size_t>(y) * width + x) * 4;
            const std::uint32_t a = p[3];
            auto pre = [a](std::uint32_t c) { return (c * a + 127) / 255; };
            row[x] = (a << 24) | (pre(p[0]) << 16) | (pre(p[1]) << 8) | pre(p[2]);
        }
    }
    cairo_surface_mark_dirty(surface);
    return Image(share(surface));
}

std::expected<Image, ImageError> Image::from_surface(cairo_surface_t* surface)
{
    if (!surface || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE
        || cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32) {
        return std::unexpected(ImageError {"not an ARGB32 image surface"});
    }
    cairo_surface_reference(surface);
    return Image(share(surface));
}

std::expected<Image, ImageError> Image::painted_aside(int width, int height, Painter paint)
{
    if (width <= 0 || height <= 0) {
        return std::unexpected(ImageError {fmt::format("image size {}x{} is empty", width, height)});
    }
    auto made = new_untouched_surface(width, height);
    if (!made) {
        return std::unexpected(made.error());
    }
    cairo_surface_t* surface = *made;
    auto shared = share(surface);
    // The painting holds its own reference to the surface, so it never outlives its pixels.
    cairo_surface_reference(surface);
    auto painting = std::make_shared<Painting>(surface, std::move(paint));
    if (!PicturePainters::instance().queue(painting)) {
        painting->wait();
        return Image(std::move(shared));
    }
    return Image(std::move(shared), std::move(painting));
}

cairo_surface_t* Image::surface() const
{
    if (painting_) {
        painting_->wait();
    }
    return surface_.get();
}

int Image::width() const
{
    return cairo_image_surface_get_width(surface_.get());
}

int Image::height() const
{
    return cairo_image_surface_get_height(surface_.get());
}

std::uint32_t Image::rgba_at(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width() || y >= height()) {
        return 0;
    }
    cairo_surface_flush(surface());
    const unsigned char* data = cairo_image_surface_get_data(surface_.get());
    const int stride = cairo_image_surface_get_stride(surface_.get());
    std::uint32_t argb;
    std::memcpy(
        &argb, data + static_cast<std::ptrdiff_t>(y) * stride + static_cast<std::ptrdiff_t>(x) * 4, 4);
    const std::uint32_t a = argb >> 24;
    auto unpre = [a](std::uint32_t c) { return a == 0 ? 0u : std::min(255u, (c * 255 + a / 2) / a); };
    return (unpre((argb >> 16) & 0xff) << 24) | (unpre((argb >> 8) & 0xff) << 16) | (unpre(argb & 0xff) << 8)
        | a;
}

} // namespace orvo_ui::scene
