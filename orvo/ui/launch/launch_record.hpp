#pragma once

#include "orvo/actions/action_host.hpp"
#include "orvo/ui/app/app.hpp"
#include "orvo/ui/control/control_spec.hpp"
#include "orvo/ui/launch/application_root.hpp"
#include "orvo/ui/launch/frame_driver.hpp"
#include "orvo/ui/launch/launch_args.hpp"
#include "orvo/ui/text/text_style.hpp"
#include "orvo/ui/theme/theme.hpp"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orvo_ui::launch {

// What an application hands to `run`.
struct LaunchRecord {
    // Also the window title, and the window's class (X11) and application id (Wayland), by
    // which the desktop finds the application's desktop entry.
    std::string application_id;
    // The window's icon: an SVG document, drawn at the sizes a dock shows. None without one.
    std::string_view window_icon_svg;
    // The boolean flags and the value options the command line may carry.
    std::vector<std::string> flags;
    std::vector<std::string> options;
    // Builds the root widget when the command line carries nothing.
    std::function<std::unique_ptr<ApplicationRoot>()> default_factory;
    // Builds the root widget from the launch arguments when any were given (or when there
    // is no default factory).
    std::function<std::unique_ptr<ApplicationRoot>(const LaunchArgs&)> factory_from_args;
    // Registers the application's action types with the platform's registry; called once,
    // before the root is built.
    std::function<void(app::App&)> register_actions;
    // Opens the action host that keeps the application's shared document in the file the
    // application names (ActionHost::open_at); without one the document lives in memory for the run. The root
    // widget is attached to the host (ApplicationRoot::attach_action_host) before the first frame. Used only
    // with the default factory: a root built from launch arguments is a demonstration state,
    // whose document always lives in memory.
    std::function<orvo::actions::ActionHost()> persistence_opener;
    // The window's size in layout pixels; an explicit "--window-size" wins. 1280 x 800
    // without a hook.
    std::function<WindowSize(const LaunchArgs&)> initial_window_size;
    theme::Theme theme = theme::Theme::dark();
    // The text styles the first frames of a launch with these arguments use: their fonts
    // are loaded on a thread of their own while the window opens (text::start_font_warmup).
    std::function<std::vector<text::TextStyle>(const LaunchArgs&)> first_frame_styles;
    // Receives the control invocations the tree queues; see FrameDriver. Without one they
    // are checked against the root's action tree and carried out
    // (launch::route_control_invocation).
    FrameDriver::ControlHandler control_handler;
    control::AvailabilityCheck availability_check;
};

} // namespace orvo_ui::launch
