#include "orvo/runtime/wall_clock.hpp"
#include "orvo/ui/launch/shot_frame.hpp"
#include "sample/catalogue.hpp"
#include "screens/browse.hpp"
#include "screens/channel.hpp"
#include "screens/history.hpp"
#include "screens/queue.hpp"
#include "screens/search.hpp"
#include "screens/settings.hpp"
#include "screens/watch.hpp"
#include "screens_test_support.hpp"
#include "sync_handle/device_sync_handle.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

namespace {

namespace launch = orvo_ui::launch;
namespace scene = orvo_ui::scene;
namespace theme = orvo_ui::theme;
namespace widget = orvo_ui::widget;
using orvo_ui::Rect;
using screens_test::theme_at;

using Build = std::function<widget::Scrollable(
    const model::Library&, const theme::Theme&, const widgets::IntentQueue&)>;

struct Rgb {
    int r, g, b;
    int sum() const { return r + g + b; }
};

Rgb pixel(const scene::Image& image, double x, double y)
{
    const std::uint32_t rgba = image.rgba_at(static_cast<int>(x), static_cast<int>(y));
    return {static_cast<int>(rgba >> 24), static_cast<int>((rgba >> 16) & 0xff),
        static_cast<int>((rgba >> 8) & 0xff)};
}

// A screen drawn off screen: its picture and its laid-out widgets.
struct Shot {
    std::unique_ptr<widget::Scrollable> root;
    scene::Image image;
    double scale = 1.0; // picture pixels per layout unit

    // The picture's pixels over a laid-out rectangle, clipped to the picture.
    template<class Visit> void each_pixel(const Rect& rect, Visit visit) const
    {
        const int x0 = std::max(0, static_cast<int>(rect.x0 * scale));
        const int y0 = std::max(0, static_cast<int>(rect.y0 * scale));
        const int x1 = std::min(image.width(), static_cast<int>(rect.x1 * scale));
        const int y1 = std::min(image.height(), static_cast<int>(rect.y1 * scale));
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                visit(pixel(image, x, y));
            }
        }
    }
    // Whether something visible is drawn over the rectangle: its darkest and lightest
    // pixels stand well apart, as a text's ink does from the ground under it.
    bool inked(const Rect& rect) const
    {
        int darkest = 3 * 255;
        int lightest = 0;
        each_pixel(rect, [&](Rgb p) {
            darkest = std::min(darkest, p.sum());
            lightest = std::max(lightest, p.sum());
        });
        return lightest - darkest >= 150;
    }
    // The share of the picture's pixels that are not the colour.
    double share_unlike(const orvo_ui::color::Color& colour) const
    {
        std::size_t unlike = 0;
        each_pixel(Rect {0, 0, image.width() / scale, image.height() / scale}, [&](Rgb p) {
            unlike += std::abs(p.r - colour.r * 255) + std::abs(p.g - colour.g * 255)
                    + std::abs(p.b - colour.b * 255)
                > 12;
        });
        return static_cast<double>(unlike) / (static_cast<double>(image.width()) * image.height());
    }
    // The Texts laid out wholly inside the picture, with their words.
    std::vector<std::pair<std::string, Rect>> visible_texts() const
    {
        const Rect frame {0, 0, image.width() / scale, image.height() / scale};
        std::vector<std::pair<std::string, Rect>> out;
        for (widget::Widget* text : screens_test::of_kind(*root, "Text")) {
            const auto& words = static_cast<widget::Text*>(text)->text();
            const Rect bounds = text->bounds();
            if (!words.empty() && bounds.width() > 4 && bounds.height() > 4
                && screens_test::within(bounds, frame)) {
                out.emplace_back(words, bounds);
            }
        }
        return out;
    }
    const widget::Widget* find(std::string_view id) const { return screens_test::find(*root, id); }
};

// Draws a screen off screen and writes it beside the build as shots/screens/{name}.png.
Shot shoot(const Build& build, const model::Library& library, const theme::Theme& theme, int width,
    int height, const std::string& name)
{
    launch::ShotFrame frame(width, height, theme);
    frame.set_still(true);
    auto root = std::make_unique<widget::Scrollable>(build(library, theme, widgets::new_intent_queue()));
    frame.sync(*root);
    EXPECT_TRUE(frame.layout(*root).has_value());
    frame.sync(*root);
    auto image = frame.draw(*root);
    EXPECT_TRUE(image.has_value());
    const std::filesystem::path dir = std::filesystem::path(LUME_BINARY_DIR) / "shots" / "screens";
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(launch::ShotFrame::write_png(*image, dir / (name + ".png")).has_value());
    const double scale = static_cast<double>(image->width()) / width;
    return Shot {std::move(root), std::move(*image), scale};
}

// What every shot shows: the page over the theme's background (its top-left corner, unless
// a picture reaches it), more than the background alone, and ink wherever a text was laid
// out.
void expect_drawn(
    const Shot& shot, const theme::Theme& theme, const std::string& what, bool corner_is_page = true)
{
    const auto& bg = theme.background;
    if (corner_is_page) {
        const Rgb corner = pixel(shot.image, 2, 2);
        EXPECT_NEAR(corner.r, bg.r * 255, 2) << what;
        EXPECT_NEAR(corner.g, bg.g * 255, 2) << what;
        EXPECT_NEAR(corner.b, bg.b * 255, 2) << what;
    }
    EXPECT_GT(shot.share_unlike(bg), 0.02) << what << ": hardly anything but the background";
    const auto texts = shot.visible_texts();
    EXPECT_FALSE(texts.empty()) << what;
    for (const auto& [words, bounds] : texts) {
        EXPECT_TRUE(shot.inked(bounds)) << what << ": nothing drawn where \"" << words << "\" stands";
    }
}

struct Look {
    const char* name;
    theme::Theme theme;
};

std::vector<Look> looks()
{
    return {{"dark", theme::Theme::dark()}, {"light", theme::Theme::light()},
        {"contrast", theme::Theme::high_contrast()}, {"dark_1.5", theme_at(1.5)}};
}

struct Route {
    const char* name;
    Build build;
};

std::vector<Route> routes()
{
    return {
        {"home", [](auto& l, auto& t, auto& q) { return screens::home(l, t, q, nullptr); }},
        {"trending", [](auto& l, auto& t, auto& q) { return screens::trending(l, t, q, nullptr); }},
        {"subs", [](auto& l, auto& t, auto& q) { return screens::subscriptions(l, t, q, nullptr); }},
        {"queue", [](auto& l, auto& t, auto& q) { return screens::queue(l, t, q, nullptr, 1194); }},
        {"history", [](auto& l, auto& t, auto& q) { return screens::history(l, t, q, nullptr); }},
        {"search", [](auto& l, auto& t, auto& q) { return screens::search(l, t, q, nullptr, "window"); }},
        {"channel",
            [](auto& l, auto& t, auto& q) {
                return screens::channel(l, t, q, nullptr, l.channels.front().id);
            }},
        {"playlist",
            [](auto& l, auto& t, auto& q) {
                return screens::playlist(l, t, q, nullptr, l.playlists.empty() ? "" : l.playlists.front().id);
            }},
        {"settings",
            [](auto& l, auto& t, auto& q) {
                static const device_sync::DeviceSyncHandle sync = device_sync::DeviceSyncHandle::sample();
                return screens::settings(screens::SettingsRequest {
                    l, t, q, sync.status(), sync.invite(), orvo::runtime::unix_seconds_now()});
            }},
    };
}

// The watch page of the first sample video for a content width, with a notice, a known
// dislike count and the playback position inside a segment shown with a skip button.
Build watch_page(double content_width, double viewport_height)
{
    return [=](const model::Library& l, const theme::Theme& t, const widgets::IntentQueue& q) {
        static const widgets::SharedPlayer player
            = std::make_shared<widget::VideoPlayer>(widget::VideoPlayer::with_engine({}, std::nullopt));
        const screens::ImageStoreRef none;
        return screens::watch(screens::WatchRequest {
            l, t, q, none, l.videos.front().id, player, content_width, viewport_height});
    };
}

model::Library watch_library()
{
    model::Library library = sample::catalogue();
    library.push_notice("Skipped to 1:05");
    library.videos.update_at(0, [](model::Video& video) {
        video.sponsor.push_back(model::Segment {model::SponsorCategory::Intro, 5, 30, 3});
    });
    const model::Video& video = library.videos.front();
    library.settings.sponsor_categories["intro"] = model::SegmentMode::Show;
    library.position = 10;
    library.dislikes[video.id] = 1234;
    return library;
}

model::Library shot_library()
{
    model::Library library = sample::catalogue();
    library.history = {library.videos[2].id, library.videos[0].id};
    library.queue = {library.videos[1].id, library.videos[3].id};
    model::Playlist playlist;
    playlist.id = "PLdemo";
    playlist.title = "Systems programming, from the ground up";
    playlist.channel_name = library.videos[0].channel_name;
    playlist.seed = "PLdemo";
    playlist.video_count = 120;
    playlist.video_ids
        = {library.videos[0].id, "not-fetched-yet", library.videos[6].id, library.videos[8].id};
    library.playlists.push_back(playlist);
    library.results_query = "window";
    library.result_videos = {library.videos[0].id, library.videos[4].id, library.videos[8].id};
    library.result_channels = {library.channels[0].id};
    library.result_playlists = {"PLdemo"};
    return library;
}

// Every screen of the sample catalogue in each look, wide and at the narrowest width.
TEST(ScreenShots, SampleCatalogueInEveryLook)
{
    const model::Library library = shot_library();
    for (const Look& look : looks()) {
        for (const Route& route : routes()) {
            const std::string name = std::string(route.name) + "_" + look.name;
            expect_drawn(shoot(route.build, library, look.theme, 1194, 834, name), look.theme, name);
            expect_drawn(shoot(route.build, library, look.theme, 560, 900, name + "_narrow"), look.theme,
                name + "_narrow");
        }
    }
}

// The watch page at the program's wide and narrow window sizes (content beside an 86 rail),
// in the dark and light looks.
TEST(ScreenShots, WatchPageWideAndNarrow)
{
    const model::Library library = watch_library();
    for (const Look& look : looks()) {
        if (std::string_view(look.name) != "dark" && std::string_view(look.name) != "light") {
            continue;
        }
        const std::string name = std::string("watch_") + look.name;
        const Shot wide = shoot(watch_page(1194, 834), library, look.theme, 1194, 834, name);
        const Shot narrow = shoot(watch_page(560, 900), library, look.theme, 560, 900, name + "_narrow");
        expect_drawn(wide, look.theme, name);
        // Narrow, the player spans the page from its top-left corner.
        expect_drawn(narrow, look.theme, name + "_narrow", false);
        for (const Shot* shot : {&wide, &narrow}) {
            const auto texts = shot->visible_texts();
            const auto shown = [&](std::string_view words) {
                return std::ranges::any_of(texts, [&](const auto& text) { return text.first == words; });
            };
            // The title, the known dislike count and the skip button of the segment the
            // position lies in (notices are the window's toasts, not the page's).
            EXPECT_FALSE(shown("Skipped to 1:05")) << name;
            EXPECT_TRUE(shown("1.2K")) << name;
            for (const char* id : {"watch_title", "sb_skip_btn", "dislike_pill"}) {
                const widget::Widget* part = shot->find(id);
                ASSERT_NE(part, nullptr) << name << " " << id;
                EXPECT_TRUE(shot->inked(part->bounds())) << name << " " << id;
            }
        }
        // Wide, the next videos stand beside the video; narrow, below it.
        const widget::Widget* main_wide = wide.find("watch_main");
        const widget::Widget* next_wide = wide.find("up_next");
        ASSERT_TRUE(main_wide != nullptr && next_wide != nullptr) << name;
        EXPECT_GE(next_wide->bounds().x0, main_wide->bounds().x1) << name;
        const widget::Widget* main_narrow = narrow.find("watch_main");
        const widget::Widget* next_narrow = narrow.find("up_next");
        ASSERT_TRUE(main_narrow != nullptr && next_narrow != nullptr) << name;
        EXPECT_GE(next_narrow->bounds().y0, main_narrow->bounds().y1) << name;
    }
}

// Pages that failed to load, as the user sees them: a playlist that never loaded, a channel
// whose uploads failed beside what a search had brought, and a video whose details failed.
// Written as shots/screens/failed_*.png.
TEST(ScreenShots, FailedPagesSayWhatFailedAndOfferTryAgain)
{
    model::Library library = watch_library();
    const std::string video_id = library.videos.front().id;
    const std::string channel_id = library.videos.front().channel_id;
    model::Playlist list;
    list.id = "PLfailed";
    list.title = "Synth Basics";
    list.channel_name = "Quiet River Studio";
    list.video_ids = {"unknown1"};
    list.video_count = 12;
    library.playlists.push_back(list);
    library.related.clear();
    const std::string why
        = "Lume couldn't load this playlist: the video service ran into an error of its own. "
          "Try again later.";
    library.page_parts.failed("playlist:PLfailed", why);
    library.page_parts.failed("channel:" + channel_id,
        "Lume couldn't load this channel: the video service is limiting requests. Wait a minute, then try "
        "again.");
    library.page_parts.failed("video:" + video_id,
        "Lume couldn't load this video's details: the video service answered with its consent page instead "
        "of "
        "data, which Lume can't get past from this network.");
    const theme::Theme theme = theme::Theme::dark();
    const Build playlist = [](const model::Library& l, const theme::Theme& t, const widgets::IntentQueue& q) {
        return screens::playlist(l, t, q, nullptr, "PLfailed");
    };
    const Build channel
        = [channel_id](const model::Library& l, const theme::Theme& t, const widgets::IntentQueue& q) {
              return screens::channel(l, t, q, nullptr, channel_id);
          };
    struct Case {
        std::string name;
        Build build;
        std::string part; // the id of what says why
    };
    for (const Case& c : {Case {"failed_playlist", playlist, "error_state"},
             Case {"failed_channel", channel, "channel_failure"},
             Case {"failed_watch", watch_page(1194, 834), "watch_failure"}}) {
        const Shot shot = shoot(c.build, library, theme, 1194, 834, c.name);
        expect_drawn(shot, theme, c.name, c.name != "failed_watch");
        const widget::Widget* part = shot.find(c.part);
        ASSERT_NE(part, nullptr) << c.name;
        EXPECT_TRUE(shot.inked(part->bounds())) << c.name;
        const auto texts = shot.visible_texts();
        EXPECT_TRUE(std::ranges::any_of(texts, [](const auto& text) { return text.first == "Try again"; }))
            << c.name;
    }
}

// The device section of the settings page in the states that must say what happened: a
// pairing the device refused, a device list that could not be read, a device that waits for
// approval or to be declined. Drawn scrolled to the section, as shots/screens/device_*.png.
TEST(ScreenShots, SettingsDeviceSection)
{
    auto pending = [] {
        device_sync::PeerRecord record;
        record.id = "rT0bq4vVhwL7Bq2nG8uY5sYk3mQ9aZ1xC4eD6fH8jK0=";
        record.name = "Grayjay rT0bq4vV";
        record.pending_approval = true;
        return record;
    };
    device_sync::SyncStatus failed;
    failed.kind = device_sync::SyncStatusKind::NeedsAttention;
    failed.message = "pairing failed: peer refused authorization";
    failed.local_key = "Zt6Lk9Qv2Hs5Bp8Nw3Xr";
    device_sync::SyncStatus dead;
    dead.kind = device_sync::SyncStatusKind::Unavailable;
    dead.message
        = "The list of paired devices could not be read: peer store error: unsupported peer store version";
    dead.local_key = failed.local_key;
    dead.unreadable_store = "/home/user/.local/state/orvo-lume/grayjay-peers.json";
    device_sync::SyncStatus waiting;
    waiting.kind = device_sync::SyncStatusKind::Ready;
    waiting.message = "Device authenticated. Review its fingerprint and approve access.";
    waiting.local_key = failed.local_key;
    waiting.peers = {pending()};

    const model::Library library = shot_library();
    const auto invite = std::make_shared<orvo_ui::local_state::TextBuffer>();
    for (const auto& [name, status] : std::initializer_list<std::pair<const char*, device_sync::SyncStatus>> {
             {"device_failed_pairing", failed}, {"device_unreadable_store", dead},
             {"device_pending", waiting}}) {
        const theme::Theme look = theme::Theme::dark();
        launch::ShotFrame frame(1000, 700, look);
        frame.set_still(true);
        // Far past the end: the page clamps it to its last screenful, the device section.
        widget::Scrollable root
            = screens::settings(screens::SettingsRequest {library, look, widgets::new_intent_queue(), status,
                                    invite, 1'700'000'000})
                  .with_persisted_offset(std::make_shared<double>(1e6));
        frame.sync(root);
        ASSERT_TRUE(frame.layout(root).has_value());
        frame.sync(root);
        ASSERT_TRUE(frame.layout(root).has_value());
        frame.sync(root);
        auto image = frame.draw(root);
        ASSERT_TRUE(image.has_value());
        const std::filesystem::path dir = std::filesystem::path(LUME_BINARY_DIR) / "shots" / "screens";
        std::filesystem::create_directories(dir);
        EXPECT_TRUE(launch::ShotFrame::write_png(*image, dir / (std::string(name) + ".png")).has_value());
    }
}

// At every width from 560 up, in both forms, no text of any screen reaches past the page
// or out of the card or row it belongs to, even for titles without a place to break.
TEST(ScreenLayout, NoTextSpillsAtAnyWidth)
{
    model::Library library = shot_library();
    library.videos.update_at(0, [&](auto& r) {
        r.title = std::string(150, 'M') + " and then a long tail of ordinary words to wrap";
    });
    library.videos.update_at(0, [&](auto& r) { r.channel_name = std::string(80, 'C'); });
    library.channels.update_at(0, [&](auto& r) { r.name = std::string(90, 'N'); });
    library.channels.update_at(0, [&](auto& r) { r.description = std::string(300, 'd'); });
    for (const double scale : {1.0, 1.5}) {
        const theme::Theme theme = theme_at(scale);
        for (const Route& route : routes()) {
            screens_test::Screen screen(route.build(library, theme, widgets::new_intent_queue()), theme, 560);
            for (double width = 560; width <= 1920; width += 113) {
                screen.resize(width);
                const Rect page {0, -1e9, width, 1e9};
                for (widget::Widget* text : screens_test::of_kind(screen.root(), "Text")) {
                    EXPECT_TRUE(screens_test::within(text->bounds(), page))
                        << route.name << " " << width << " " << static_cast<widget::Text*>(text)->text();
                }
                for (const char* prefix : {"video_card_", "creator_card_", "playlist_card_"}) {
                    for (widget::Widget* card : screens_test::find_prefixed(screen.root(), prefix)) {
                        for (widget::Widget* text : screens_test::of_kind(*card, "Text")) {
                            EXPECT_TRUE(screens_test::within(text->bounds(), card->bounds()))
                                << route.name << " " << width << " " << *card->id();
                        }
                    }
                }
            }
        }
    }
}

// The watch page keeps every text inside the page and its parts apart at every width.
TEST(ScreenLayout, WatchPageTextStaysInsideAtAnyWidth)
{
    model::Library library = watch_library();
    library.videos.update_at(0, [&](auto& r) {
        r.title = std::string(150, 'M') + " and then a long tail of ordinary words to wrap";
    });
    library.videos.update_at(0, [&](auto& r) { r.description = std::string(300, 'd'); });
    const theme::Theme theme = theme_at(1.0);
    for (double width = 400; width <= 1920; width += 113) {
        screens_test::Screen screen(
            watch_page(width, 900)(library, theme, widgets::new_intent_queue()), theme, width);
        const Rect page {0, -1e9, width, 1e9};
        for (widget::Widget* text : screens_test::of_kind(screen.root(), "Text")) {
            EXPECT_TRUE(screens_test::within(text->bounds(), page))
                << width << " " << static_cast<widget::Text*>(text)->text();
        }
        EXPECT_FALSE(screens_test::overlap(screen.get("watch_main").bounds(), screen.get("up_next").bounds()))
            << width;
    }
}

} // namespace
