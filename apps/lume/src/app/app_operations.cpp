// Operations that act on the running application, and the control invocations that carry
// them: the current video's controls; when the device-sync actions are offered.

#include "action_tree/action_tree.hpp"
#include "action_tree/bindings.hpp"
#include "actions/encode.hpp"
#include "app/log.hpp"
#include "app/lume_app.hpp"
#include "model/channel_lookup.hpp"
#include "orvo/actions/action_binding.hpp"
#include "orvo/crypto/wipe.hpp"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

namespace app {
namespace {

std::optional<orvo_ui::control::ControlBinding> control_for(
    const orvo::actions::Resource& resource, std::string_view action, std::string label)
{
    auto binding = orvo::actions::ActionBinding::unit_for(resource, action);
    if (!binding) {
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
    // The tree's "lume.current:{}" child, built alone.
    const auto current = action_tree::video_resource(state_.library, screen.text, true);
    if (!current) {
        play_pause_binding_.reset();
        share_binding_.reset();
        bindings_video_.reset();
        return;
    }
    play_pause_binding_ = control_for(*current, "play-pause", "lume.watch.play-pause");
    share_binding_ = control_for(*current, "share", "lume.watch.share");
    bindings_video_ = screen.text;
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
    // one, and asks until there is none, all after this frame's sync. A control bound to a
    // library action (the queue buttons) changes the shared document there: mirror what it
    // wrote now, as a change made by a widget is mirrored, so that the next invocation is
    // checked against the library as it has become and the frame rebuilds the view at once
    // instead of showing the old state until the next input.
    if (decoder_ && !decoder_->decoded.empty()) {
        const auto written = std::exchange(decoder_->decoded, {});
        if (state_.mirror_actions(written)) {
            set_dirty();
        }
    }
    if (play_pause_binding_) {
        if (auto invocation = play_pause_binding_->take()) {
            return invocation;
        }
    }
    if (share_binding_) {
        if (auto invocation = share_binding_->take()) {
            return invocation;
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
    if (play_pause_binding_) {
        play_pause_binding_->refresh_pending(check);
    }
    if (share_binding_) {
        share_binding_->refresh_pending(check);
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
    execute(lume_operation);
    if (auto* pairing = std::get_if<actions::LumeOperation::PairDevice>(&lume_operation.value)) {
        orvo::crypto::wipe(pairing->invite);
    }
    set_dirty();
    return {std::nullopt, true};
}

void LumeApp::execute(const actions::LumeOperation& operation)
{
    using Op = actions::LumeOperation;
    std::visit(
        [&](const auto& value) {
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
                pair_device(value.invite);
            } else if constexpr (std::is_same_v<T, Op::SyncDevices>) {
                sync_devices();
            } else if constexpr (std::is_same_v<T, Op::ApproveDevice>) {
                approve_device(value.peer_id);
            } else if constexpr (std::is_same_v<T, Op::RevokeDevice>) {
                revoke_device(value.peer_id);
            } else if constexpr (std::is_same_v<T, Op::RecordHistory>) {
                record_history(value.video_id);
            } else if constexpr (std::is_same_v<T, Op::RemoveHistory>) {
                remove_history(value.video_id);
            } else if constexpr (std::is_same_v<T, Op::ClearHistory>) {
                clear_history();
            }
        },
        operation.value);
}

} // namespace app
