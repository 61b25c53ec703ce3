// What a long session leaves behind: pages built again and again keep the window's caches
// level, as the frame loop draws them with the renderer it keeps for the whole run; pages that
// keep showing new pictures and texts keep the caches within their limits, and what they drop
// goes back to the system.
#include "app/image_loading.hpp"
#include "app_test_support.hpp"
#include "entry/allocator.hpp"
#include "orvo/media/image_store.hpp"
#include "orvo/ui/scene/cairo_renderer.hpp"
#include "orvo/ui/scene/render_target.hpp"
#include "sample/catalogue.hpp"
#include "widget_content_test_support.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <malloc.h>
#include <memory>
#include <optional>

namespace {

// Whether the allocator is glibc's own: the sanitizer's replaces it, and keeps freed blocks
// for a while on purpose.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kGlibcAllocator = false;
#elif defined(__has_feature)
constexpr bool kGlibcAllocator = !__has_feature(address_sanitizer);
#else
constexpr bool kGlibcAllocator = true;
#endif

using app_test::AppHarness;
using model::Screen;

// The application in the frame driver at 1280 x 800 with the library and the image store,
// every frame drawn by one Cairo renderer kept for the whole run, as the window draws it.
struct DrawnApp {
    AppHarness app;
    orvo_ui::scene::CairoRenderer renderer;
    std::optional<orvo_ui::scene::RenderTarget> target;

    DrawnApp(const model::Library& library, const std::shared_ptr<orvo::media::ImageStore>& store)
        : app(1280, 800, [&](app::LumeApp& lume) { lume.with_library(library).with_image_store(store); })
        , renderer(app.driver().text())
    {
        if (auto made = orvo_ui::scene::RenderTarget::offscreen(1280, 800)) {
            target.emplace(std::move(*made));
        }
    }
    void show()
    {
        ASSERT_TRUE(target.has_value());
        orvo_ui::scene::Scene scene;
        ASSERT_TRUE(app.driver().frame(scene, true).has_value());
        renderer.render(scene, target->context());
    }
};

TEST(AppMemory, PagesBuiltAgainAddNothingToTheRenderersCaches)
{
    // Every video has a picture of its own; the store answers each with the same 480 x 360
    // PNG, as a thumbnail server would.
    const auto png = content_test::solid_png(480, 360, 0.2, 0.4, 0.8);
    auto store = std::make_shared<orvo::media::ImageStore>(
        [png](const std::string&) -> std::optional<std::vector<std::uint8_t>> { return png; });
    model::Library library = sample::catalogue();
    library.videos.update_each(
        [](model::Video& video) { video.thumbnail_url = "https://img.test/" + video.id + ".png"; });
    const std::string watched = library.videos.items().front().id;
    DrawnApp window(library, store);
    auto& app = window.app;
    auto& renderer = window.renderer;
    const auto show = [&] { window.show(); };
    const std::array screens {Screen::trending(), Screen::watch(watched), Screen::history(), Screen::home()};
    const auto round = [&] {
        for (const Screen& screen : screens) {
            app.intent(widgets::UiIntent {widgets::UiIntent::Navigate {screen}});
            show();
            ASSERT_TRUE(store->block_until_idle(std::chrono::seconds(20)));
            for (int frame = 0; frame < 3; ++frame) {
                show();
            }
        }
    };
    // Every picture loaded and drawn once, then drawn again from the kept copies.
    round();
    round();
    const auto entries = renderer.surface_cache().size();
    const auto bytes = renderer.surface_cache().bytes();
    const auto text_bytes = app.driver().text().cached_bytes();
    ASSERT_GT(entries, 0u);
    const auto hits = renderer.surface_cache().hits();
    const auto misses = renderer.surface_cache().misses();
    for (int i = 0; i < 20; ++i) {
        round();
    }
    EXPECT_LE(renderer.surface_cache().size(), entries);
    EXPECT_LE(renderer.surface_cache().bytes(), bytes);
    EXPECT_LE(app.driver().text().cached_bytes(), text_bytes);
    // A page built again draws its pictures from the copies the last build left rather than
    // making a copy of each once more (which would fill the cache to its bound with copies
    // that are never drawn again): most lookups hit.
    const auto new_hits = renderer.surface_cache().hits() - hits;
    const auto new_misses = renderer.surface_cache().misses() - misses;
    EXPECT_GT(new_hits, 4 * new_misses) << new_hits << " hits, " << new_misses << " misses";
}

// An hour of use shows ever new pictures and texts: every round here gives each video a new
// thumbnail, goes through four pages, opens a video and types a new search. The caches fill
// to their limits and stay there, and the three together leave the program room within its
// memory budget; the pictures and surfaces they drop are given back to the system rather
// than kept by the allocator as free space of the process. A suite of its own, so that it runs
// in a process of its own: holes other tests left in the heap would hide the ones it looks for.
TEST(AppMemoryBudget, NewPicturesAndTextsEveryRoundKeepTheCachesAndTheHeapWithinBounds)
{
    constexpr std::size_t kMiB = std::size_t {1} << 20;
    // The caches' share of the program's 120 MB: the rest is its code, libraries, player and
    // pages.
    constexpr std::size_t kCachesBudget = 64 * kMiB;
    entry::map_large_blocks_apart();
    // Free space the allocator holds already (what earlier tests of the process left).
    const auto free_in_the_heap = [] { return mallinfo2().fordblks; };
    const std::size_t free_at_start = free_in_the_heap();
    const auto png = content_test::solid_png(480, 360, 0.2, 0.4, 0.8);
    auto store = app::new_image_store(
        [png](const std::string&) -> std::optional<std::vector<std::uint8_t>> { return png; });
    const model::Library library = sample::catalogue();
    const std::string watched = library.videos.items().front().id;
    DrawnApp window(library, store);
    auto& app = window.app;
    auto& renderer = window.renderer;
    const auto show = [&] { window.show(); };
    const std::array screens {Screen::trending(), Screen::history(), Screen::home(), Screen::watch(watched)};
    const auto round = [&](int number) {
        app.app().library_mut().videos.update_each([number](model::Video& video) {
            video.thumbnail_url = fmt::format("https://img.test/{}/{}.png", number, video.id);
        });
        for (const Screen& screen : screens) {
            app.intent(widgets::UiIntent {widgets::UiIntent::Navigate {screen}});
            show();
            ASSERT_TRUE(store->block_until_idle(std::chrono::seconds(20)));
            show();
            show();
        }
        app.click("search_input");
        app.key(orvo_ui::input::Key::character("a"), {.ctrl = true});
        app.type(fmt::format("round {} of the session", number));
        app.press(orvo_ui::input::Key::named(orvo_ui::input::NamedKey::Enter));
        show();
    };
    for (int number = 0; number < 8; ++number) {
        round(number);
    }
    std::size_t most_free = 0;
    for (int number = 8; number < 30; ++number) {
        round(number);
        most_free = std::max(most_free, free_in_the_heap());
        const std::size_t pictures = store->cached_bytes();
        const std::size_t surfaces = renderer.surface_cache().bytes();
        const std::size_t texts = app.driver().text().cached_bytes();
        ASSERT_LE(pictures + surfaces + texts, kCachesBudget)
            << "pictures " << pictures << ", surfaces " << surfaces << ", texts " << texts;
    }
    EXPECT_GT(store->cached_bytes(), 12 * kMiB) << "the rounds did not fill the picture cache";
    if (kGlibcAllocator) {
        EXPECT_LE(most_free, free_at_start + 6 * kMiB) << "the allocator kept what the caches dropped";
    }
}

} // namespace
