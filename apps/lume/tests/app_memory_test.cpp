// What a long session leaves behind: pages built again and again keep the window's caches
// level, as the frame loop draws them with the renderer it keeps for the whole run.
#include "app_test_support.hpp"
#include "orvo/media/image_store.hpp"
#include "orvo/ui/scene/cairo_renderer.hpp"
#include "orvo/ui/scene/render_target.hpp"
#include "sample/catalogue.hpp"
#include "widget_content_test_support.hpp"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <memory>

namespace {

using app_test::AppHarness;
using model::Screen;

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
    AppHarness app(
        1280, 800, [&](app::LumeApp& lume) { lume.with_library(library).with_image_store(store); });
    orvo_ui::scene::CairoRenderer renderer(app.driver().text());
    auto target = orvo_ui::scene::RenderTarget::offscreen(1280, 800);
    ASSERT_TRUE(target.has_value());
    const auto show = [&] {
        orvo_ui::scene::Scene scene;
        ASSERT_TRUE(app.driver().frame(scene, true).has_value());
        renderer.render(scene, target->context());
    };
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

} // namespace
