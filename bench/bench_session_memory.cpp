// Memory over an hour of mixed use, in frames: the live application in the frame driver, its
// scenes drawn by the Cairo renderer the window keeps for the whole run, its shared document and
// history in a temporary data folder, a fetch worker stand-in that answers every request (the
// same feed each time; for each query, and for each video's Up next, videos of their own, as the
// service gives) and the application's image store over a fetcher whose every picture is a
// 480 x 360 thumbnail. A round is what a user does in about 40 seconds: the rail's five pages, a
// new palette query typed letter by letter, a new search typed into the top bar, a video opened,
// liked and queued, a video of its Up next opened, Back twice, a setting toggled, Home scrolled
// down and up, the window resized and restored; 15 rounds stand for ten minutes, 90 for an hour.
// The allocator is set up as the program's entry sets it.
//
// Counters: the resident set (VmRSS) after the first ten minutes' rounds and at the end, in MiB,
// and its growth between them (`growth_mib`, to stay within 10); the text renderer's, the
// renderer's and the image store's caches at the end, in MiB.
#include "actions/library_file.hpp"
#include "app/image_loading.hpp"
#include "app/lume_app.hpp"
#include "entry/allocator.hpp"
#include "fetch/fetch_handle.hpp"
#include "history_store/owner_history_store.hpp"
#include "orvo/media/image_store.hpp"
#include "orvo/runtime/channel/channel.hpp"
#include "orvo/runtime/tests/temp_folder.hpp"
#include "orvo/ui/app/app.hpp"
#include "orvo/ui/launch/control_routing.hpp"
#include "orvo/ui/launch/frame_driver.hpp"
#include "orvo/ui/scene/cairo_renderer.hpp"
#include "orvo/ui/scene/render_target.hpp"
#include "sample/catalogue.hpp"
#include "widget_content_test_support.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <array>
#include <chrono>
#include <fstream>
#include <string>
#include <variant>
#include <vector>

namespace {

namespace fs = std::filesystem;
using orvo::testing::TempFolder;
using orvo_ui::input::Key;
using orvo_ui::input::NamedKey;
using widgets::UiIntent;

constexpr int kRoundsPerTenMinutes = 15;
constexpr int kRounds = 6 * kRoundsPerTenMinutes;

double rss_mib()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmRSS:")) {
            return std::stod(line.substr(6)) / 1024.0;
        }
    }
    return 0.0;
}

double mib(std::size_t bytes)
{
    return static_cast<double>(bytes) / 1048576.0;
}

// `count` of the sample catalogue's videos under ids of their own, each with its own thumbnail
// and its creator's avatar on the picture server.
std::vector<model::Video> videos_named(std::string_view prefix, std::size_t count)
{
    const auto source = sample::catalogue().videos.items();
    std::vector<model::Video> videos;
    for (std::size_t k = 0; k < count; ++k) {
        model::Video video = source[k % source.size()];
        video.id = fmt::format("{}{}", prefix, k);
        video.thumbnail_url = fmt::format("https://img.test/vi/{}.png", video.id);
        video.channel_avatar_url = fmt::format("https://img.test/ch/{}.png", video.channel_id);
        videos.push_back(std::move(video));
    }
    return videos;
}

// The fetch worker's ends; every request is answered on the next frame, as a stand-in service
// answers it: the same feed, the same search results whatever the query, a video's page with
// its Up next.
class StandInWorker {
public:
    api::FetchHandle start()
    {
        auto [request_tx, request_rx] = orvo::channel::bounded<api::FetchRequest>(32);
        auto [reply_tx, reply_rx] = orvo::channel::bounded<api::FetchReply>(128);
        requests_.emplace(std::move(request_rx));
        replies_.emplace(std::move(reply_tx));
        taken_ = 0;
        return api::FetchHandle {std::move(request_tx), std::move(reply_rx)};
    }

    void answer()
    {
        if (!requests_) {
            return;
        }
        while (auto request = requests_->try_recv()) {
            const std::uint64_t number = ++taken_;
            for (auto& reply : replies_to(*request)) {
                reply.request = number;
                static_cast<void>(replies_->try_send(std::move(reply)));
            }
        }
    }

    const std::vector<model::Video>& feed() const { return feed_; }
    // Every query finds videos of its own, and every video has an Up next of its own, as on the
    // service: what a long session shows keeps changing.
    static std::vector<model::Video> results_for(std::string_view query)
    {
        return videos_named(fmt::format("found_{}_", std::hash<std::string_view> {}(query) % 100000), 20);
    }
    static std::vector<model::Video> related_to(std::string_view video_id)
    {
        return videos_named(fmt::format("next_{}_", video_id), 12);
    }

private:
    std::vector<api::FetchReply> replies_to(const api::FetchRequest& request) const
    {
        using Reply = api::FetchReply;
        std::vector<Reply> replies;
        if (std::holds_alternative<api::FetchRequest::Trending>(request.value)) {
            replies.emplace_back(Reply::Trending {feed_, std::nullopt});
        } else if (const auto* search = std::get_if<api::FetchRequest::Search>(&request.value)) {
            replies.emplace_back(
                Reply::Search {search->query, results_for(search->query), {}, {}, std::nullopt, false});
        } else if (const auto* video = std::get_if<api::FetchRequest::Video>(&request.value)) {
            model::Video page = feed_.front();
            page.id = video->video_id;
            replies.emplace_back(Reply::Video {page, related_to(video->video_id), std::nullopt});
        } else if (const auto* enrich = std::get_if<api::FetchRequest::Enrich>(&request.value)) {
            replies.emplace_back(Reply::Dislikes {enrich->video_id, 12});
        } else if (const auto* stream = std::get_if<api::FetchRequest::Stream>(&request.value)) {
            replies.emplace_back(
                Reply::Stream {stream->video_id, {}, {}, false, std::string("no stream in this session")});
        } else if (const auto* channel = std::get_if<api::FetchRequest::Channel>(&request.value)) {
            model::Channel found;
            found.id = channel->reference;
            found.name = "Creator";
            replies.emplace_back(Reply::Channel {found, {}, std::nullopt});
        }
        return replies;
    }

    std::optional<orvo::channel::Receiver<api::FetchRequest>> requests_;
    std::optional<orvo::channel::Sender<api::FetchReply>> replies_;
    std::uint64_t taken_ = 0;
    std::vector<model::Video> feed_ = videos_named("feed_", 30);
};

// The window: the application in the frame driver, its invocations routed by the platform, each
// drawn frame rendered as the window renders it.
struct Window {
    app::LumeApp* app = nullptr;
    std::shared_ptr<StandInWorker> worker = std::make_shared<StandInWorker>();
    std::shared_ptr<orvo::media::ImageStore> images;
    std::unique_ptr<orvo_ui::app::App> platform;
    std::unique_ptr<orvo_ui::launch::FrameDriver> driver;
    std::unique_ptr<orvo_ui::scene::CairoRenderer> renderer;
    std::optional<orvo_ui::scene::RenderTarget> target;
    orvo_ui::scene::Scene scene;
    double width = 1280;
    double height = 800;

    explicit Window(const fs::path& data)
    {
        app::LumeAppOptions options;
        options.start_fetch_worker = [worker = worker] { return worker->start(); };
        options.owner = "user:bench";
        options.engine = app::PlayerEngine::None;
        options.open_history
            = [data](std::string_view owner) { return history_store::OwnerHistoryStore::open(owner, data); };
        options.start_device_sync
            = [](std::string_view) { return device_sync::DeviceSyncHandle::unavailable(); };
        auto made = std::make_unique<app::LumeApp>(std::move(options));
        made->with_viewport(width, height);
        auto host = std::make_shared<orvo::actions::ActionHost>(actions::open_library_host_in(data));
        made->with_action_host(host);
        platform = std::make_unique<orvo_ui::app::App>(host);
        made->start_services();
        const auto png = content_test::solid_png(480, 360, 0.2, 0.4, 0.8);
        images = app::new_image_store(
            [png](const std::string&) -> std::optional<std::vector<std::uint8_t>> { return png; });
        made->with_image_store(images);
        app = made.get();
        driver = std::make_unique<orvo_ui::launch::FrameDriver>(
            std::move(made), orvo_ui::theme::Theme::dark(), 1.0);
        driver->set_control_handler(
            [this](orvo_ui::widget::Widget&, orvo_ui::control::ControlInvocation invocation) {
                static_cast<void>(orvo_ui::launch::route_control_invocation(*platform, *app, invocation));
            });
        renderer = std::make_unique<orvo_ui::scene::CairoRenderer>(driver->text());
        resize(width, height);
        frames(4);
    }

    void resize(double w, double h)
    {
        width = w;
        height = h;
        app->with_viewport(w, h);
        driver->set_viewport(w, h);
        target.reset();
        auto made = orvo_ui::scene::RenderTarget::offscreen(static_cast<int>(w), static_cast<int>(h));
        if (made) {
            target.emplace(std::move(*made));
        }
    }

    // Frames as the window runs them while something happens: the worker's answers and the
    // pictures loaded in between.
    void frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            worker->answer();
            if (i == 1) {
                static_cast<void>(images->block_until_idle(std::chrono::seconds(5)));
            }
            auto drew = driver->frame(scene);
            if (drew && *drew && target) {
                renderer->render(scene, target->context());
            }
        }
    }

    void intent(UiIntent intent)
    {
        app->carry_out(intent);
        frames(3);
    }
    void key(Key key, orvo_ui::input::Modifiers modifiers = {})
    {
        driver->dispatch(orvo_ui::input::KeyPress {std::move(key), modifiers, false});
        frames(1);
    }
    // Typed a letter at a time, a frame after each, as a person types.
    void type(std::string_view text)
    {
        for (char letter : text) {
            driver->dispatch(orvo_ui::input::TextCommit {std::string(1, letter)});
            frames(1);
        }
    }
    void click_at(orvo_ui::Point at)
    {
        driver->dispatch(orvo_ui::input::PointerMove {at});
        driver->dispatch(orvo_ui::input::PointerPress {orvo_ui::input::PointerButton::Primary, at});
        driver->dispatch(orvo_ui::input::PointerRelease {orvo_ui::input::PointerButton::Primary, at});
        frames(2);
    }
    void scroll(double lines)
    {
        driver->dispatch(orvo_ui::input::Wheel {0.0, lines, false, {width / 2, height / 2}});
        frames(2);
    }
};

constexpr std::array kQueries {"teapot", "lume", "orvo kettle", "mountain bike", "piano lessons", "river",
    "night train", "old maps", "bread", "chess openings"};
constexpr std::array kSettings {model::SettingFlag::Autoplay, model::SettingFlag::ShowComments,
    model::SettingFlag::ReturnDislike, model::SettingFlag::DeArrow};

void mixed_round(Window& window, int round)
{
    using model::Screen;
    for (const Screen& page :
        {Screen::trending(), Screen::subscriptions(), Screen::history(), Screen::queue(), Screen::home()}) {
        window.intent(UiIntent {UiIntent::Navigate {page}});
        window.frames(3);
    }
    // A new query each round: a word, then the word and a number.
    const auto turn = static_cast<std::size_t>(round);
    const std::string word = kQueries[turn % kQueries.size()];
    const std::string query
        = turn < kQueries.size() ? word : fmt::format("{} {}", word, turn / kQueries.size());
    // The palette: opened, its last query replaced by a new one typed, closed.
    window.key(Key::character("k"), {.ctrl = true});
    window.key(Key::character("a"), {.ctrl = true});
    window.type(query);
    window.key(Key::character("k"), {.ctrl = true});
    // A search typed into the top bar.
    window.click_at({400, 33});
    window.key(Key::character("a"), {.ctrl = true});
    window.type(query);
    window.key(Key::named(NamedKey::Enter));
    window.frames(3);
    // A video of the feed opened, liked and queued; a video of its Up next; back twice.
    const auto& feed = window.worker->feed();
    const std::string opened = feed[static_cast<std::size_t>(round) % feed.size()].id;
    window.intent(UiIntent {UiIntent::Navigate {Screen::home()}});
    window.intent(UiIntent {UiIntent::OpenVideo {opened}});
    window.frames(5);
    window.intent(UiIntent {UiIntent::ToggleLike {opened}});
    window.intent(UiIntent {UiIntent::ToggleQueue {opened, false}});
    const auto related = StandInWorker::related_to(opened);
    window.intent(UiIntent {UiIntent::OpenVideo {related[turn % related.size()].id}});
    window.frames(5);
    window.intent(UiIntent {UiIntent::GoBack {}});
    window.intent(UiIntent {UiIntent::GoBack {}});
    // A setting toggled.
    window.intent(UiIntent {UiIntent::Navigate {Screen::settings()}});
    window.intent(
        UiIntent {UiIntent::ChangeSetting {kSettings[static_cast<std::size_t>(round) % kSettings.size()]}});
    // Home scrolled down and back up.
    window.intent(UiIntent {UiIntent::Navigate {Screen::home()}});
    for (int notch = 0; notch < 8; ++notch) {
        window.scroll(3);
    }
    for (int notch = 0; notch < 8; ++notch) {
        window.scroll(-3);
    }
    // Resized and restored.
    window.resize(900, 700);
    window.frames(3);
    window.resize(1280, 800);
    window.frames(3);
}

void BM_MixedHourMemory(benchmark::State& state)
{
    // As the program's entry sets it.
    entry::map_large_blocks_apart();
    for (auto _ : state) {
        TempFolder data;
        Window window(data.path());
        double after_ten_minutes = 0;
        const auto rounds = static_cast<int>(state.range(1));
        for (int round = 0; round < rounds; ++round) {
            mixed_round(window, round);
            if (round + 1 == kRoundsPerTenMinutes) {
                after_ten_minutes = rss_mib();
            }
            if (state.range(0) != 0 && (round + 1) % 5 == 0) {
                fmt::print(stderr,
                    "round {:3}: RSS {:.1f} MiB, caches: text {:.1f} MiB, renderer {:.1f} MiB, pictures "
                    "{:.1f} MiB\n",
                    round + 1, rss_mib(), mib(window.driver->text().cached_bytes()),
                    mib(window.renderer->surface_cache().bytes()), mib(window.images->cached_bytes()));
            }
        }
        const double end = rss_mib();
        state.counters["rss_10min_mib"] = after_ten_minutes;
        state.counters["rss_end_mib"] = end;
        state.counters["growth_mib"] = end - after_ten_minutes;
        state.counters["text_cache_mib"] = mib(window.driver->text().cached_bytes());
        state.counters["renderer_cache_mib"] = mib(window.renderer->surface_cache().bytes());
        state.counters["picture_cache_mib"] = mib(window.images->cached_bytes());
    }
}

} // namespace

// The first argument (1) prints the resident set and the caches every five rounds; the second
// is the number of rounds (an hour's, or a shorter run's to look into with a heap profiler).
BENCHMARK(BM_MixedHourMemory)
    ->Args({0, kRounds})
    ->Args({1, kRounds})
    ->Args({1, 2 * kRoundsPerTenMinutes})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
