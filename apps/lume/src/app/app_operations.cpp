// Operations that act on the running application, and the control invocations that carry
// them: the application's own (device sync), the current video's controls, the view tree's
// bound controls; the platform checks each against the action tree and hands it back here,
// as it does what the desktop's search and other outside callers invoke.

#include "action_tree/action_tree.hpp"
#include "action_tree/bindings.hpp"
#include "actions/encode.hpp"
#include "app/log.hpp"
#include "app/lume_app.hpp"
#include "model/channel_lookup.hpp"
#include "orvo/actions/action_binding.hpp"
#include "orvo/base/json/value.hpp"
#include "orvo/crypto/wipe.hpp"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

namespace app {
namespace {

using orvo_ui::control::InvocationOrigin;

// A control bound to an action of the resource under the label, when the action takes no
// arguments and builds its invocation.
ControlSlot bound_control(const orvo::actions::Resource& resource, std::string_view action, std::string label)
{
    auto binding = orvo::actions::ActionBinding::unit_for(resource, action);
    if (!binding || !action_tree::build_control_json(*binding)) {
        return std::nullopt;
    }
    return orvo_ui::control::ControlBinding(label,
        orvo_ui::control::ControlSpec {
            binding->address.resource, binding->address.action, label, binding->arguments});
}

} // namespace

void LumeApp::refresh_current_controls()
{
    const auto& screen = state_.screen();
    if (screen.kind != model::Screen::Kind::Watch) {
        play_pause_binding_.reset();
        share_binding_.reset();
        bindings_video_.reset();
        return;
    }
    if (bindings_video_ == screen.text) {
        return;
    }
    // The tree's "lume.current:{}" child, built alone as the platform finds it by its id: the
    // whole tree (every collection of the library) need not be built for two actions of it.
    const auto current = action_resource(fmt::format("lume.current:{}", screen.text));
    if (!current) {
        play_pause_binding_.reset();
        share_binding_.reset();
        bindings_video_.reset();
        return;
    }
    play_pause_binding_ = bound_control(*current, "play-pause", "lume.watch.play-pause");
    share_binding_ = bound_control(*current, "share", "lume.watch.share");
    bindings_video_ = screen.text;
}

void LumeApp::queue_control(ControlSlot& binding)
{
    if (!binding) {
        return;
    }
    if (auto queued = binding->queue_invocation(); !queued) {
        logger()->warn("{} not queued: {}", binding->control_id(), queued.error().message);
    }
}

bool LumeApp::queue_device_action(std::string_view action_name, const std::optional<std::string>& peer_id)
{
    // Checked before the invite is taken, so that the field keeps what was pasted while
    // pairing is unavailable.
    if (!device_action_available(action_name, peer_id)) {
        return false;
    }
    const auto resource = action_tree::device_sync_resource(
        services_.device_sync().available(), services_.device_sync().status());
    const orvo::actions::Resource* target
        = peer_id ? resource.find_child(fmt::format("lume.device:{}", *peer_id)) : &resource;
    if (target == nullptr) {
        return false;
    }
    std::string arguments = "{}";
    auto binding = [&]() -> std::expected<orvo::actions::ActionBinding, orvo::actions::ActionError> {
        if (action_name != "pair") {
            return orvo::actions::ActionBinding::unit_for(*target, action_name);
        }
        // The invite is a secret: the copies made here are wiped, and the platform's routing
        // of the invocation logs names and errors, never arguments.
        orvo::json::Value parameters = orvo::json::Value::object();
        parameters.push_member("invite", orvo::json::Value(services_.device_sync().take_invite()));
        arguments = parameters.dump();
        return orvo::actions::ActionBinding::static_json(*target, action_name, std::move(parameters));
    }();
    // An empty invite is refused here (the parameter's least length).
    auto built = binding ? action_tree::build_control_json(*binding) : std::unexpected(binding.error());
    if (binding && !binding->arguments.members().empty()) {
        orvo::crypto::wipe(binding->arguments.members().front().value.as_string());
    }
    if (!built) {
        orvo::crypto::wipe(arguments);
        return false;
    }
    orvo::crypto::wipe(*built);
    control_invocations_.push_back(orvo_ui::control::ControlInvocation {
        fmt::format("lume.device-sync.{}", action_name),
        binding->address.resource,
        binding->address.action,
        std::move(arguments),
    });
    return true;
}

bool LumeApp::device_action_available(
    std::string_view action_name, const std::optional<std::string>& peer_id) const
{
    const auto resource = action_tree::device_sync_resource(
        services_.device_sync().available(), services_.device_sync().status());
    const orvo::actions::Resource* target = &resource;
    if (peer_id) {
        target = resource.find_child(fmt::format("lume.device:{}", *peer_id));
        if (target == nullptr) {
            return false;
        }
    }
    const auto* action = target->find_action(action_name);
    return action != nullptr && !action->unavailable;
}

std::optional<orvo_ui::control::ControlInvocation> LumeApp::take_control_invocation()
{
    // The platform carries out each invocation handed out here before it asks for the next
    // one, and asks until there is none, all after this frame's sync. An action of the tree
    // that it dispatched into the shared document (for the desktop's search, another outside
    // caller or a control bound to it) is mirrored here, as a change made by a widget
    // is mirrored at once, so that the next invocation is checked against the library as it
    // has become and the frame rebuilds the view instead of showing the old state until the
    // next input.
    mirror_dispatched_actions();
    if (!control_invocations_.empty()) {
        auto invocation = std::move(control_invocations_.front());
        control_invocations_.pop_front();
        return invocation;
    }
    for (auto* binding : {&play_pause_binding_, &share_binding_}) {
        if (*binding) {
            if (auto invocation = (*binding)->take()) {
                return invocation;
            }
        }
    }
    return view_.tree ? view_.tree->take_control_invocation() : std::nullopt;
}

std::vector<orvo_ui::widget::ControlActionBinding> LumeApp::control_action_bindings() const
{
    std::vector<orvo_ui::widget::ControlActionBinding> bindings;
    for (const auto* binding : {&play_pause_binding_, &share_binding_}) {
        if (*binding) {
            const auto& spec = (*binding)->spec();
            bindings.push_back({(*binding)->control_id(), spec.action, spec.label, spec});
        }
    }
    if (view_.tree) {
        auto more = view_.tree->control_action_bindings();
        bindings.insert(
            bindings.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    }
    return bindings;
}

void LumeApp::refresh_control_action_availability(const orvo_ui::control::AvailabilityCheck& check)
{
    for (auto* binding : {&play_pause_binding_, &share_binding_}) {
        if (*binding) {
            (*binding)->refresh_pending(check);
        }
    }
    if (view_.tree) {
        view_.tree->refresh_control_action_availability(check);
    }
}

orvo_ui::widget::OperationAnswer LumeApp::execute_operation(
    std::uint8_t kind, const orvo_ui::widget::OperationRecord& operation)
{
    if (kind == 0) {
        return {};
    }
    std::string payload = operation.value.dump();
    auto decoded = actions::decode_operation(operation.type, payload);
    // The payload of a pairing holds the invite; nothing here keeps a copy of it.
    orvo::crypto::wipe(payload);
    if (!decoded) {
        return {};
    }
    if (!*decoded) {
        return {orvo_ui::widget::OperationResult(std::unexpected(decoded->error())), true};
    }
    auto& lume_operation = **decoded;
    if (actions::effect_class(lume_operation) != kind) {
        return {orvo_ui::widget::OperationResult(
                    std::unexpected(std::string("Lume operation kind does not match its declared contract"))),
            true};
    }
    auto done = execute(lume_operation, operation.origin);
    if (auto* pairing = std::get_if<actions::LumeOperation::PairDevice>(&lume_operation.value)) {
        orvo::crypto::wipe(pairing->invite);
    }
    set_dirty();
    if (!done) {
        return {orvo_ui::widget::OperationResult(std::unexpected(std::move(done.error()))), true};
    }
    return {std::nullopt, true};
}

std::expected<void, std::string> LumeApp::execute(
    const actions::LumeOperation& operation, InvocationOrigin origin)
{
    using Op = actions::LumeOperation;
    // What a command that did not do what it says answers instead.
    const auto unless = [](bool done, std::string why) -> std::expected<void, std::string> {
        if (done) {
            return {};
        }
        return std::unexpected(std::move(why));
    };
    // An outside caller hears that a history change was done only once it is on disk: the
    // writer is waited for (one attempt). The window's own changes show their failure on screen.
    const auto history_written
        = [&](bool done) { return done && (origin == InvocationOrigin::Window || state_.history.flush()); };
    // Read after the write: the reason it left, else the writer's.
    const auto history_failure
        = [this] { return state_.library.history_error.value_or(std::string(kHistorySaveErrorText)); };
    return std::visit(
        [&](const auto& value) -> std::expected<void, std::string> {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, Op::TogglePlayback>) {
                toggle_playback();
            } else if constexpr (std::is_same_v<T, Op::ToggleSidebar>) {
                toggle_sidebar();
            } else if constexpr (std::is_same_v<T, Op::Share>) {
                share_video(value.video_id);
            } else if constexpr (std::is_same_v<T, Op::Navigate>) {
                show_screen(value.route);
            } else if constexpr (std::is_same_v<T, Op::OpenVideo>) {
                open_known_video(value.video_id);
            } else if constexpr (std::is_same_v<T, Op::OpenChannel>) {
                open_channel(value.channel_id);
            } else if constexpr (std::is_same_v<T, Op::OpenPlaylist>) {
                open_playlist(value.playlist_id);
            } else if constexpr (std::is_same_v<T, Op::Download>) {
                state_.library.push_notice(
                    fmt::format("Downloads are unavailable for {}: no storage capability", value.video_id));
            } else if constexpr (std::is_same_v<T, Op::PairDevice>) {
                return unless(pair_device(value.invite), "Device pairing is busy or unavailable");
            } else if constexpr (std::is_same_v<T, Op::SyncDevices>) {
                return unless(sync_devices(), "Device sync is busy or unavailable");
            } else if constexpr (std::is_same_v<T, Op::ApproveDevice>) {
                return unless(approve_device(value.peer_id), "Could not queue device approval");
            } else if constexpr (std::is_same_v<T, Op::RevokeDevice>) {
                // The window asked in the device's row before it queued this; an outside
                // caller must hear whether the worker saved it.
                if (origin == InvocationOrigin::Window) {
                    return unless(revoke_device(value.peer_id), "Could not queue device revocation");
                }
                return revoke_device_answered(value.peer_id);
            } else if constexpr (std::is_same_v<T, Op::RecordHistory>) {
                const bool done = history_written(record_history(value.video_id));
                return unless(done, history_failure());
            } else if constexpr (std::is_same_v<T, Op::RemoveHistory>) {
                const bool done = history_written(remove_history(value.video_id));
                return unless(done, history_failure());
            } else if constexpr (std::is_same_v<T, Op::ClearHistory>) {
                const bool done = history_written(clear_history_now());
                return unless(done, history_failure());
            }
            return {};
        },
        operation.value);
}

} // namespace app
