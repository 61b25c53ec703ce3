// Operations that act on the running application, as the action tree's actions hand them
// back through the platform (the desktop's search, other outside callers); when the
// device-sync actions are offered.

#include "action_tree/action_tree.hpp"
#include "actions/encode.hpp"
#include "app/log.hpp"
#include "app/lume_app.hpp"
#include "model/channel_lookup.hpp"
#include "orvo/crypto/wipe.hpp"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

namespace app {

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
    return view_.tree ? view_.tree->take_control_invocation() : std::nullopt;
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
