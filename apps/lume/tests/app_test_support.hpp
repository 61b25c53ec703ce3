#pragma once

#include "app/lume_app.hpp"
#include "entry/launch.hpp"
#include "fetch/fetch_handle.hpp"
#include "history_store/owner_history_store.hpp"
#include "orvo/runtime/channel/channel.hpp"
#include "orvo/ui/app/app.hpp"
#include "orvo/ui/launch/control_routing.hpp"
#include "orvo/ui/launch/frame_driver.hpp"
#include "orvo/ui/scene/scene.hpp"
#include "orvo/ui/theme/theme.hpp"
#include "sample/catalogue.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace app_test {

// The worker's ends of the fetch channels, held by the test: nothing answers unless the
// test sends a reply, and nothing takes requests unless the test receives them.
struct HeldWorker {
    std::optional<orvo::channel::Receiver<api::FetchRequest>> requests;
    std::optional<orvo::channel::Sender<api::FetchReply>> replies;
    int started = 0;
    // Every request received from the channel of the worker started last, in order: the
    // worker numbers them from 1 as they come.
    std::vector<api::FetchRequest> received;
    std::size_t handed_out = 0; // how many of `received` `take_requests` has answered

    // A new worker numbers its requests from 1 again.
    void restart()
    {
        received.clear();
        handed_out = 0;
    }
    // Every request waiting, in order.
    std::vector<api::FetchRequest> take_requests()
    {
        receive_waiting();
        std::vector<api::FetchRequest> out(
            received.begin() + static_cast<std::ptrdiff_t>(handed_out), received.end());
        handed_out = received.size();
        return out;
    }
    // Sends the reply as the worker would: one that names no request is numbered with the
    // newest request it answers (the same query, video, channel or playlist), when there is
    // one; the worker's news of itself (connection state, notes) stays unnumbered.
    void send(api::FetchReply reply)
    {
        ASSERT_TRUE(replies) << "no worker was started";
        if (reply.request == 0) {
            receive_waiting();
            for (std::size_t i = received.size(); i > 0; --i) {
                if (answers(reply, received[i - 1])) {
                    reply.request = i;
                    break;
                }
            }
        }
        ASSERT_TRUE(replies->try_send(std::move(reply)));
    }
    // The worker ends: its ends of both channels are dropped.
    void end()
    {
        requests.reset();
        replies.reset();
    }

private:
    void receive_waiting()
    {
        while (requests) {
            auto next = requests->try_recv();
            if (!next) {
                break;
            }
            received.push_back(std::move(*next));
        }
    }
    // Whether the reply belongs to the request: the same kind, about the same thing.
    static bool answers(const api::FetchReply& reply, const api::FetchRequest& request)
    {
        using Reply = api::FetchReply;
        using Request = api::FetchRequest;
        const auto* search = std::get_if<Request::Search>(&request.value);
        const auto* video = std::get_if<Request::Video>(&request.value);
        const auto* enrich = std::get_if<Request::Enrich>(&request.value);
        const auto* channel = std::get_if<Request::Channel>(&request.value);
        const auto* playlist = std::get_if<Request::Playlist>(&request.value);
        const auto* stream = std::get_if<Request::Stream>(&request.value);
        if (const auto* r = reply.get_if<Reply::Search>()) {
            return search != nullptr && search->query == r->query;
        }
        if (reply.get_if<Reply::Trending>() != nullptr) {
            return std::holds_alternative<Request::Trending>(request.value);
        }
        if (const auto* r = reply.get_if<Reply::Video>()) {
            return video != nullptr && video->video_id == r->video.id;
        }
        if (const auto* r = reply.get_if<Reply::Related>()) {
            return video != nullptr && video->video_id == r->video_id;
        }
        if (const auto* r = reply.get_if<Reply::Comments>()) {
            return video != nullptr && video->video_id == r->video_id;
        }
        if (const auto* r = reply.get_if<Reply::Channel>()) {
            return channel != nullptr && channel->reference == r->channel.id;
        }
        if (const auto* r = reply.get_if<Reply::Playlist>()) {
            return playlist != nullptr && playlist->reference == r->playlist.id;
        }
        if (const auto* r = reply.get_if<Reply::Stream>()) {
            return stream != nullptr && stream->video_id == r->video_id;
        }
        if (const auto* r = reply.get_if<Reply::Segments>()) {
            return enrich != nullptr && enrich->video_id == r->video_id;
        }
        if (const auto* r = reply.get_if<Reply::Branding>()) {
            return enrich != nullptr && enrich->video_id == r->video_id;
        }
        if (const auto* r = reply.get_if<Reply::Dislikes>()) {
            return enrich != nullptr && enrich->video_id == r->video_id;
        }
        return false;
    }
};

// Options that keep the application off the user's files, the network and the sound card:
// an in-memory history, a held fetch worker, no media engine.
inline app::LumeAppOptions test_options(const std::shared_ptr<HeldWorker>& worker)
{
    app::LumeAppOptions options;
    options.owner = "user:test";
    options.open_history = [](std::string_view) { return history_store::OwnerHistoryStore::in_memory(); };
    options.start_fetch_worker = [worker] {
        auto [request_tx, request_rx] = orvo::channel::bounded<api::FetchRequest>(32);
        auto [reply_tx, reply_rx] = orvo::channel::bounded<api::FetchReply>(128);
        worker->requests.emplace(std::move(request_rx));
        worker->replies.emplace(std::move(reply_tx));
        worker->restart();
        ++worker->started;
        return api::FetchHandle {std::move(request_tx), std::move(reply_rx)};
    };
    options.engine = app::PlayerEngine::None;
    // No test reaches the desktop's secret broker unless it asks to.
    options.start_device_sync = [](std::string_view) { return device_sync::DeviceSyncHandle::unavailable(); };
    // A test whose files refuse writes ends quickly and leaves its copies in the test folder.
    options.exit_save_budget = std::chrono::milliseconds(300);
    options.recovery_folders = {std::filesystem::path(::testing::TempDir()) / "lume-recovery"};
    return options;
}

inline std::string request_kind(const api::FetchRequest& request)
{
    return std::visit(
        [](const auto& value) -> std::string {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, api::FetchRequest::Search>) {
                return "search:" + value.query;
            } else if constexpr (std::is_same_v<T, api::FetchRequest::Trending>) {
                return "trending";
            } else if constexpr (std::is_same_v<T, api::FetchRequest::Video>) {
                return "video:" + value.video_id;
            } else if constexpr (std::is_same_v<T, api::FetchRequest::Channel>) {
                return "channel:" + value.reference;
            } else if constexpr (std::is_same_v<T, api::FetchRequest::Playlist>) {
                return "playlist:" + value.reference;
            } else if constexpr (std::is_same_v<T, api::FetchRequest::Stream>) {
                return "stream:" + value.video_id;
            } else if constexpr (std::is_same_v<T, api::FetchRequest::Enrich>) {
                return "enrich:" + value.video_id;
            }
        },
        request.value);
}

inline std::vector<std::string> request_kinds(const std::vector<api::FetchRequest>& requests)
{
    std::vector<std::string> out;
    for (const auto& request : requests) {
        out.push_back(request_kind(request));
    }
    return out;
}

// A LumeApp run by the platform's frame driver, as the window runs it, with a held fetch
// worker.
class AppHarness {
public:
    explicit AppHarness(double width = 1280, double height = 800,
        const std::function<void(app::LumeApp&)>& prepare = {},
        const std::function<void(app::LumeAppOptions&)>& adjust = {})
        : worker_(std::make_shared<HeldWorker>())
    {
        auto options = test_options(worker_);
        if (adjust) {
            adjust(options);
        }
        auto made = std::make_unique<app::LumeApp>(std::move(options));
        made->with_viewport(width, height);
        app_ = made.get();
        // The window's platform: its document host, shared with the application before the
        // test prepares it, and its routing of control invocations.
        attach_platform();
        if (prepare) {
            prepare(*made);
        }
        driver_ = std::make_unique<orvo_ui::launch::FrameDriver>(
            std::move(made), orvo_ui::theme::Theme::dark(), 1.0);
        driver_->set_viewport(width, height);
        route_to_platform();
    }

    app::LumeApp& app() { return *app_; }
    HeldWorker& worker() { return *worker_; }
    // Carries out control invocations as the window does, from a fresh start: the platform's
    // application with a new in-memory document that the LumeApp shares, and the platform's
    // routing (the harness starts so; this starts again after the test prepared the app).
    void route_controls()
    {
        attach_platform();
        route_to_platform();
    }
    orvo_ui::launch::FrameDriver& driver() { return *driver_; }
    // Every invocation the driver handed to the platform's routing, in order.
    std::vector<orvo_ui::control::ControlInvocation> routed;
    // With `refusals_expected`, what the routing answered for the invocations it did not carry
    // out (a command the application refused), in order; otherwise a refusal fails the test.
    bool refusals_expected = false;
    std::vector<std::string> refusals;
    // Routes the invocation as the driver routes one that the window's own controls queued
    // (a bound control, the palette), rather than one from outside (`driver().invoke`).
    void route_from_window(orvo_ui::control::ControlInvocation invocation)
    {
        invocation.origin = orvo_ui::control::InvocationOrigin::Window;
        auto result = orvo_ui::launch::route_control_invocation(*platform_, *app_, invocation);
        EXPECT_TRUE(result.has_value()) << invocation.control_id << ": " << result.error();
        routed.push_back(std::move(invocation));
    }

    void frame()
    {
        auto drew = driver_->frame(scene_);
        ASSERT_TRUE(drew.has_value());
    }
    void dispatch(const orvo_ui::input::Event& event) { driver_->dispatch(event); }
    void key(orvo_ui::input::Key key, orvo_ui::input::Modifiers modifiers = {}, bool repeat = false)
    {
        dispatch(orvo_ui::input::KeyPress {std::move(key), modifiers, repeat});
    }
    void intent(widgets::UiIntent intent) { app_->carry_out(intent); }
    // A key pressed and the frame after it, as the window delivers it.
    void press(orvo_ui::input::Key key, orvo_ui::input::Modifiers modifiers = {})
    {
        this->key(std::move(key), modifiers);
        frame();
    }
    void type(std::string text)
    {
        dispatch(orvo_ui::input::TextCommit {std::move(text)});
        frame();
    }
    // A primary click at the centre of the widget with the id, and the frame after it.
    void click(std::string_view id)
    {
        auto* widget = find(id);
        ASSERT_NE(widget, nullptr) << id;
        const auto p = widget->bounds().center();
        dispatch(orvo_ui::input::PointerMove {p});
        dispatch(orvo_ui::input::PointerPress {orvo_ui::input::PointerButton::Primary, p});
        dispatch(orvo_ui::input::PointerRelease {orvo_ui::input::PointerButton::Primary, p});
        frame();
    }
    // The widget with the id in the tree the driver shows, or null.
    orvo_ui::widget::Widget* find(std::string_view id) { return find_in(driver_->root(), id); }
    std::optional<std::string> focused() const
    {
        const auto* widget = driver_->focused();
        if (widget == nullptr || !widget->id()) {
            return std::nullopt;
        }
        return std::string(*widget->id());
    }
    // Presses Tab until the widget with the id has the focus; false when it never does.
    bool tab_to(std::string_view id)
    {
        for (int i = 0; i < 400; ++i) {
            if (focused() == id) {
                return true;
            }
            press(orvo_ui::input::Key::named(orvo_ui::input::NamedKey::Tab));
        }
        return false;
    }

private:
    void attach_platform()
    {
        platform_ = std::make_unique<orvo_ui::app::App>(
            std::make_shared<orvo::actions::ActionHost>(orvo::actions::ActionHost::in_memory()));
        entry::register_actions(*platform_);
        app_->attach_action_host(platform_->shared_action_host());
    }
    void route_to_platform()
    {
        driver_->set_control_handler(
            [this](orvo_ui::widget::Widget&, orvo_ui::control::ControlInvocation invocation) {
                // A document action would go to the platform's document: it must be the app's.
                EXPECT_EQ(&app_->action_host(), &platform_->action_host())
                    << "the app has a document of its own, which the platform's routing does not reach";
                auto result = orvo_ui::launch::route_control_invocation(*platform_, *app_, invocation);
                if (!result && refusals_expected) {
                    refusals.push_back(result.error());
                } else {
                    EXPECT_TRUE(result.has_value()) << invocation.control_id << ": " << result.error();
                }
                routed.push_back(std::move(invocation));
            });
    }

    static orvo_ui::widget::Widget* find_in(orvo_ui::widget::Widget& widget, std::string_view id)
    {
        if (widget.id() == id) {
            return &widget;
        }
        for (const auto& child : widget.children()) {
            if (auto* found = find_in(*child, id)) {
                return found;
            }
        }
        return nullptr;
    }

    std::shared_ptr<HeldWorker> worker_;
    std::unique_ptr<orvo_ui::app::App> platform_;
    app::LumeApp* app_ = nullptr;
    std::unique_ptr<orvo_ui::launch::FrameDriver> driver_;
    orvo_ui::scene::Scene scene_;
};

// How many queued videos the library has no details for: what the Queue page counts.
inline std::size_t queued_without_details(const model::Library& library)
{
    return static_cast<std::size_t>(std::count_if(library.queue.begin(), library.queue.end(),
        [&library](const std::string& id) { return library.video(id) == nullptr; }));
}

inline model::Library empty_library()
{
    return sample::empty_library();
}

inline model::Video video(std::string id, std::string channel_id, std::uint64_t duration = 120)
{
    model::Video v;
    v.id = std::move(id);
    v.title = "Title of " + v.id;
    v.channel_id = std::move(channel_id);
    v.channel_name = "Name of " + v.channel_id;
    v.duration = duration;
    v.seed = "seed-" + v.id;
    return v;
}

} // namespace app_test
