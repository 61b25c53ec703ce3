#include "orvo/ui/launch/run.hpp"

#include "orvo/base/try.hpp"
#include "orvo/runtime/first_frame_gate.hpp"
#include "orvo/ui/access/atk_bridge.hpp"
#include "orvo/ui/launch/control_routing.hpp"
#include "orvo/ui/launch/frame_driver.hpp"
#include "orvo/ui/launch/sdl_input.hpp"
#include "orvo/ui/launch/sdl_window.hpp"
#include "orvo/ui/launch/window_icon.hpp"
#include "orvo/ui/log.hpp"
#include "orvo/ui/search/platform_search.hpp"
#include "orvo/ui/search/shell_search_server.hpp"
#include "orvo/ui/text/font_warmup.hpp"

#include <SDL.h>
#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <iterator>
#include <langinfo.h>
#include <mutex>
#include <string_view>

namespace orvo_ui::launch {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kAnimationInterval = std::chrono::milliseconds(16);
constexpr auto kIdleSyncInterval = std::chrono::milliseconds(100);
// The desktop's search lists a few results per application; more would only be fetched
// and never shown.
constexpr std::size_t kShellSearchResults = 24;

// SDL's video subsystem for the length of one run.
class SdlVideo {
public:
    SdlVideo() { ok_ = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0; }
    ~SdlVideo()
    {
        if (ok_) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        }
    }
    SdlVideo(const SdlVideo&) = delete;
    SdlVideo& operator=(const SdlVideo&) = delete;
    bool ok() const { return ok_; }

private:
    bool ok_ = false;
};

// Wakes the loop from any thread with an SDL user event, until the loop has ended.
struct LoopWake {
    std::mutex mutex;
    bool open = true; // guarded by mutex
    Uint32 event_type = 0;

    void wake()
    {
        const std::lock_guard lock(mutex);
        if (!open) {
            return;
        }
        SDL_Event event {};
        event.type = event_type;
        SDL_PushEvent(&event);
    }
    void close()
    {
        const std::lock_guard lock(mutex);
        open = false;
    }
};

// SIGHUP (the terminal closed, the session ending) ends the loop as SIGTERM does, so that
// the application is dropped and its writers finish. The handler only sets the flag; the loop
// looks at it whenever it wakes (a signal interrupts its wait, and an application with files
// to keep wakes it at least once a second).
std::atomic<bool> hangup_received {false};

extern "C" void note_hangup(int /*signal*/)
{
    hangup_received.store(true);
}

class HangupAsQuit {
public:
    HangupAsQuit()
    {
        struct sigaction action { };
        action.sa_handler = note_hangup;
        sigemptyset(&action.sa_mask);
        installed_ = ::sigaction(SIGHUP, &action, &previous_) == 0;
    }
    ~HangupAsQuit()
    {
        if (installed_) {
            ::sigaction(SIGHUP, &previous_, nullptr);
        }
    }
    HangupAsQuit(const HangupAsQuit&) = delete;
    HangupAsQuit& operator=(const HangupAsQuit&) = delete;

private:
    struct sigaction previous_ { };
    bool installed_ = false;
};

// Xlib ends the process when the display connection breaks (the X server quit, or its
// session ended), without returning to the loop. While the loop runs, the application root
// is asked first to write what is pending. Xlib is the one SDL loaded; none, no handler.
ApplicationRoot* root_to_save = nullptr;

extern "C" int save_on_display_lost(void* /*display*/)
{
    logger()->error("the display connection was lost; saving before the program ends");
    if (root_to_save != nullptr) {
        root_to_save->save_before_exit();
    }
    std::_Exit(1);
}

class DisplayLossSaves {
public:
    explicit DisplayLossSaves(ApplicationRoot& root)
    {
        void* xlib = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
        if (xlib == nullptr) {
            return;
        }
        set_handler_ = reinterpret_cast<SetHandler>(::dlsym(xlib, "XSetIOErrorHandler"));
        ::dlclose(xlib); // SDL keeps it loaded
        if (set_handler_ != nullptr) {
            root_to_save = &root;
            previous_ = set_handler_(save_on_display_lost);
        }
    }
    ~DisplayLossSaves()
    {
        if (set_handler_ != nullptr) {
            set_handler_(previous_);
            root_to_save = nullptr;
        }
    }
    DisplayLossSaves(const DisplayLossSaves&) = delete;
    DisplayLossSaves& operator=(const DisplayLossSaves&) = delete;

private:
    using Handler = int (*)(void*);
    using SetHandler = Handler (*)(Handler);
    SetHandler set_handler_ = nullptr;
    Handler previous_ = nullptr;
};

// Whether the root comes from the factory for launch arguments (a demonstration or
// screenshot state) rather than from the default factory.
bool builds_from_args(const LaunchRecord& record, const LaunchArgs& args)
{
    // Options that only shape the window keep the user's own session.
    return record.factory_from_args && (args.picks_state() || !record.default_factory);
}

std::unique_ptr<ApplicationRoot> build_root(const LaunchRecord& record, const LaunchArgs& args)
{
    if (builds_from_args(record, args)) {
        return record.factory_from_args(args);
    }
    if (record.default_factory) {
        return record.default_factory();
    }
    return nullptr;
}

// How long the loop may sleep before the next frame; none waits for input alone. `also` is a
// time of the loop's own (the accessibility bridge's next timer).
std::optional<int> wait_timeout(
    const FrameDriver& driver, Clock::time_point last_frame, std::optional<Clock::time_point> also)
{
    std::optional<Clock::time_point> wake = also;
    if (driver.wants_animation_frame()) {
        wake = std::min(wake.value_or(Clock::time_point::max()), last_frame + kAnimationInterval);
    } else if (driver.wants_idle_sync()) {
        wake = std::min(wake.value_or(Clock::time_point::max()), last_frame + kIdleSyncInterval);
    }
    if (const auto deadline = driver.next_wake_deadline(); deadline && (!wake || *deadline < *wake)) {
        wake = *deadline;
    }
    if (!wake) {
        return std::nullopt;
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*wake - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 60'000));
}

// Without a display server SDL falls back to a video driver that draws off screen: the program
// would run with a window nobody can see. Unless the user chose a driver, that is an error, known
// before anything starts when no display is named, else once SDL has chosen its driver.
bool driver_chosen()
{
    const char* const chosen = std::getenv("SDL_VIDEODRIVER");
    return chosen != nullptr && *chosen != '\0';
}

bool names_a_display()
{
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        if (const char* value = std::getenv(variable); value != nullptr && *value != '\0') {
            return true;
        }
    }
    return false;
}

LaunchError no_display()
{
    return LaunchError {LaunchError::Kind::Window,
        "no display to open a window on: neither DISPLAY nor WAYLAND_DISPLAY names one (run it in a "
        "graphical session)"};
}

std::expected<void, LaunchError> check_shows_windows()
{
    const char* const driver = SDL_GetCurrentVideoDriver();
    const std::string_view name = driver != nullptr ? driver : "";
    if (driver_chosen() || (name != "offscreen" && name != "dummy" && !name.empty())) {
        return {};
    }
    return std::unexpected(no_display());
}

// Window titles reach the window system through the C library's multibyte conversion,
// which reads UTF-8 only under a UTF-8 character-type locale: the user's when it is one,
// else C.UTF-8 (a plain "C" environment would otherwise garble every non-ASCII title).
void use_utf8_character_types()
{
    const auto is_utf8 = [] { return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0; };
    if (std::setlocale(LC_CTYPE, "") != nullptr && is_utf8()) {
        return;
    }
    if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) {
        logger()->warn("no UTF-8 locale; window titles may show only ASCII");
    }
}

// The window's title: the name of the root's window node (the page it shows), else the
// application id.
std::string window_title(const widget::Widget& root, const std::string& application_id)
{
    if (auto node = root.accessibility();
        node && node->role == widget::Role::Window && node->name && !node->name->empty()) {
        return *node->name;
    }
    return application_id;
}

// The frame driver and its window as assistive technology reaches them.
class WindowAccess final : public access::AccessSubject {
public:
    WindowAccess(FrameDriver& driver, SdlWindow& window)
        : driver_(driver)
        , window_(window)
    { }
    widget::Widget& root() override { return driver_.root(); }
    widget::Widget* focused() const override { return driver_.focused(); }
    std::uint64_t rebuilds() const override { return driver_.rebuilds(); }
    void focus(widget::Widget& widget) override { driver_.focus_as_keyboard(widget); }
    Rect to_device(const Rect& rect, bool screen) const override
    {
        const double scale = window_.scale();
        const Rect device {rect.x0 * scale, rect.y0 * scale, rect.x1 * scale, rect.y1 * scale};
        if (!screen) {
            return device;
        }
        int x = 0;
        int y = 0;
        SDL_GetWindowPosition(window_.sdl_window(), &x, &y);
        return device.translated(x, y);
    }

private:
    FrameDriver& driver_;
    SdlWindow& window_;
};

// The application's name for assistive technology: the program's file name.
std::string program_name(std::span<const std::string> arguments, const std::string& application_id)
{
    if (arguments.empty() || arguments.front().empty()) {
        return application_id;
    }
    const auto& path = arguments.front();
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The desktop's search over the running application: the root's providers answer it, a
// chosen result is opened through the root's action tree like a control's action, and
// either brings the window to the front. UI thread only.
search::ShellSearchHandlers shell_search_handlers(FrameDriver& driver, SdlWindow& window)
{
    search::ShellSearchHandlers handlers;
    handlers.search = [&driver](std::string_view terms) {
        std::vector<search::SearchResult> results;
        for (auto& found : driver.search(terms, kShellSearchResults)) {
            std::ranges::move(found.results, std::back_inserter(results));
        }
        return results;
    };
    handlers.activate = [&driver, &window](std::string_view action_address) {
        if (auto invocation = search::invocation_for(action_address, "desktop-search")) {
            driver.invoke(std::move(*invocation));
        } else {
            logger()->warn("the desktop's search chose a result that names no action");
        }
        window.raise();
    };
    handlers.launch = [&window](std::string_view) { window.raise(); };
    return handlers;
}

} // namespace

std::expected<void, LaunchError> run(const LaunchRecord& record, std::span<const std::string> arguments)
{
    // Released at the first frame, or when this run ends without one.
    orvo::hold_until_first_frame();
    struct ReleaseGate {
        ~ReleaseGate() { orvo::release_first_frame(); }
    } release_gate;
    // The desktop ties the window to the application's desktop entry by the window's class
    // (X11) or application id (Wayland): both are the application id, unless the user
    // chose otherwise. Set before any thread of this run starts, as SDL reads them at start.
    setenv("SDL_VIDEO_X11_WMCLASS", record.application_id.c_str(), 0);
    setenv("SDL_VIDEO_WAYLAND_WMCLASS", record.application_id.c_str(), 0);
    ORVO_TRY(args,
        LaunchArgs::parse(
            arguments.empty() ? arguments : arguments.subspan(1), record.flags, record.options));
    if (!names_a_display() && !driver_chosen()) {
        return std::unexpected(no_display());
    }
    // The font configuration and the first frame's fonts load while the window system
    // connects and the root is built.
    text::start_font_warmup(
        record.first_frame_styles ? record.first_frame_styles(*args) : std::vector<text::TextStyle> {});
    WindowSize size = record.initial_window_size ? record.initial_window_size(*args) : WindowSize {1280, 800};
    if (args->window_size()) {
        size = *args->window_size();
    }

    // The frame is drawn in software; SDL's own copy to the window should be too, rather
    // than through an OpenGL texture that a machine without a GPU emulates slowly.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    use_utf8_character_types();
    const SdlVideo video;
    if (!video.ok()) {
        return std::unexpected(
            LaunchError {LaunchError::Kind::Window, fmt::format("no window system: {}", SDL_GetError())});
    }
    if (auto shown = check_shows_windows(); !shown) {
        return std::unexpected(shown.error());
    }
    const Uint32 wake_type = SDL_RegisterEvents(1);
    if (wake_type == static_cast<Uint32>(-1)) {
        return std::unexpected(LaunchError {LaunchError::Kind::Window, "no event type for waking the loop"});
    }
    ORVO_TRY(window, SdlWindow::open(record.application_id, size));
    if (!record.window_icon_svg.empty()) {
        // Large enough for a dock at twice the usual density; the desktop scales it down.
        constexpr int kIconSize = 128;
        if (auto icon = set_window_icon(window->sdl_window(), record.window_icon_svg, kIconSize); !icon) {
            logger()->warn("the window has no icon: {}", icon.error());
        }
    }
    // The window's fresh pixels are painted beside the root's building and first layout.
    window->start_background_fill(record.theme.background);
    // A state built from launch arguments is a demonstration: its document lives in memory and
    // vanishes with the process, so nothing done in it reaches the user's files.
    const bool persistent = record.persistence_opener && !builds_from_args(record, *args);
    app::App app(std::make_shared<orvo::actions::ActionHost>(
        persistent ? record.persistence_opener() : orvo::actions::ActionHost::in_memory()));
    if (record.register_actions) {
        record.register_actions(app);
    }
    auto root = build_root(record, *args);
    if (!root) {
        return std::unexpected(
            LaunchError {LaunchError::Kind::Factory, "the launch record built no root widget"});
    }
    root->attach_action_host(app.shared_action_host());
    ApplicationRoot* const application = root.get(); // owned by the driver from here on
    SDL_StopTextInput(); // on only while a text field has focus

    auto loop_wake = std::make_shared<LoopWake>();
    loop_wake->event_type = wake_type;
    FrameDriver driver(std::move(root), record.theme, window->scale());
    driver.set_viewport(window->width(), window->height());
    driver.set_wake([loop_wake] { loop_wake->wake(); });
    if (record.control_handler) {
        driver.set_control_handler(record.control_handler);
    } else {
        driver.set_control_handler(
            [&app, application](widget::Widget&, control::ControlInvocation invocation) {
                if (auto routed = route_control_invocation(app, *application, invocation); !routed) {
                    logger()->warn(
                        "control invocation {} not carried out: {}", invocation.control_id, routed.error());
                }
            });
    }
    driver.set_availability_check(record.availability_check);
    // Started after the root exists, so the first search finds the application ready.
    const auto shell_search
        = search::ShellSearchServer::start(record.application_id, [loop_wake] { loop_wake->wake(); });
    const auto shell_handlers = shell_search_handlers(driver, *window);

    scene::Scene scene;
    bool first_frame_drawn = false;
    bool running = true;
    bool expose = true;
    auto last_frame = Clock::now();
    const HangupAsQuit hangup_as_quit;
    const DisplayLossSaves display_loss_saves(*application);
    // Started once the first frame shows, so that it never delays it; ended before the driver.
    WindowAccess window_access(driver, *window);
    std::unique_ptr<access::AtkBridge> accessibility;
    while (running && !hangup_received.load()) {
        if (shell_search) {
            shell_search->serve(shell_handlers);
        }
        last_frame = Clock::now();
        if (auto drew = driver.frame(scene, expose); !drew) {
            logger()->error("frame skipped: {}", drew.error().message);
        } else if (*drew) {
            if (auto shown
                = window->present(scene, driver.text(), record.theme.background, driver.last_damage());
                !shown) {
                logger()->error("{}", shown.error().message);
            } else if (!first_frame_drawn) {
                first_frame_drawn = true;
                logger()->info("first frame drawn");
                orvo::release_first_frame();
                accessibility = access::AtkBridge::start(window_access,
                    program_name(arguments, record.application_id), [loop_wake] { loop_wake->wake(); });
            }
            window->set_title(window_title(driver.root(), record.application_id));
        }
        if (accessibility) {
            accessibility->after_frame();
        }
        if (application->take_raise_request()) {
            window->raise();
        }
        expose = false;
        window->set_cursor(driver.cursor());
        window->set_text_input(driver.ime_cursor_rect());

        SDL_Event event;
        const auto timeout
            = wait_timeout(driver, last_frame, accessibility ? accessibility->next_deadline() : std::nullopt);
        const int got = timeout ? SDL_WaitEventTimeout(&event, *timeout) : SDL_WaitEvent(&event);
        if (accessibility) {
            accessibility->dispatch();
        }
        if (hangup_received.load()) {
            logger()->info("hang-up received; closing");
            break;
        }
        if (got == 0) {
            continue;
        }
        do {
            if (event.type == SDL_QUIT) {
                running = false;
            } else if (event.type == SDL_WINDOWEVENT
                && (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED
                    || event.window.event == SDL_WINDOWEVENT_EXPOSED)) {
                if (window->refresh_size()) {
                    driver.set_viewport(window->width(), window->height());
                }
                expose = true;
            }
            if (auto input = translate_sdl_event(event, window->scale())) {
                driver.dispatch(*input);
            }
        } while (running && SDL_PollEvent(&event) != 0);
    }
    accessibility.reset();
    loop_wake->close();
    return {};
}

} // namespace orvo_ui::launch
